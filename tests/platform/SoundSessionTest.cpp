// The session's sound as a lock file: one holder at a time, taken over when
// the holder ends; where the lock lives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/LockFileSoundSession.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;

// Gives each test a private scratch folder and puts back the two environment variables that decide
// where the lock lives, so a test may change them freely.
class SoundSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sound-session-" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::chmod(dir_.c_str(), 0700);
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
      const char* value = std::getenv(name);
      // An unset variable is saved as nullopt, so TearDown can unset it again instead of setting
      // it to an empty string.
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SoundSessionTest, OneCopyHoldsTheSoundAndAnotherTakesItOverWhenItEnds) {
  const std::string lock = (dir_ / "sound.lock").string();
  auto first = std::make_unique<LockFileSoundSession>(lock);
  // Both sessions live in one process, so the lock has to conflict between two openings of the
  // file, as flock does; classic fcntl locks belong to the process and would let both in.
  LockFileSoundSession second(lock);
  EXPECT_TRUE(first->Hold());
  EXPECT_FALSE(second.Hold());
  EXPECT_TRUE(first->Hold()) << "the holder keeps it";
  EXPECT_FALSE(second.Hold());
  first.reset();  // the holder ends
  // A refused session isn't finished: asking again takes the sound once the holder is gone.
  EXPECT_TRUE(second.Hold());
  LockFileSoundSession third(lock);
  EXPECT_FALSE(third.Hold());
}

TEST_F(SoundSessionTest, WithoutAPlaceForTheLockEveryCopyPlays) {
  // Neither path can hold a lock file, the second because its folder is missing. Hold then answers
  // true for both sessions, so a missing lock never silences a saver.
  for (const std::string& path : std::vector<std::string>{"", (dir_ / "missing" / "sound.lock").string()}) {
    LockFileSoundSession a(path), b(path);
    EXPECT_TRUE(a.Hold()) << path;
    EXPECT_TRUE(b.Hold()) << path;
  }
  // A link planted at the name is never followed.
  fs::create_symlink(dir_ / "elsewhere", dir_ / "link.lock");
  // The link's target doesn't exist, so opening through the link would create "elsewhere"; the
  // check below shows that it didn't appear.
  LockFileSoundSession linked((dir_ / "link.lock").string());
  EXPECT_TRUE(linked.Hold());
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

TEST_F(SoundSessionTest, TheLockLivesInThePrivateRuntimeFolderElseTheCacheFolder) {
  ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  EXPECT_EQ(SoundLockPath(), (dir_ / "glimmerbox-sound.lock").string());
  // Unset (a daemon's reduced environment) or a folder others can write:
  // the user's own runtime folder, else the cache folder.
  const fs::path shared = dir_ / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 0777);
  const fs::path cache = dir_ / "cache";
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const std::string userRuntime = "/run/user/" + std::to_string(getuid());
  struct stat st {};
  // The expected path depends on the machine: the user's folder under /run/user counts only if
  // this user owns it and neither group nor others can write to it.
  const bool runtimeUsable = ::stat(userRuntime.c_str(), &st) == 0 && st.st_uid == getuid() &&
                             (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  const std::string fallback =
      runtimeUsable ? userRuntime + "/glimmerbox-sound.lock" : (cache / "glimmerbox" / "glimmerbox-sound.lock").string();
  // Both rounds must end at the same fallback, so a shared runtime folder is treated just like an
  // unset variable.
  for (bool unset : {true, false}) {
    if (unset) {
      ::unsetenv("XDG_RUNTIME_DIR");
    } else {
      ::setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
    }
    EXPECT_EQ(SoundLockPath(), fallback) << (unset ? "unset" : "shared");
  }
}

}  // namespace
}  // namespace glimmer
