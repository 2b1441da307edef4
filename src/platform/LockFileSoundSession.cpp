#include "platform/LockFileSoundSession.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/UserFolders.h"

namespace glimmer {
namespace {

constexpr const char* kLockName = "glimmerbox-sound.lock";

// A folder of this user's that no one else can write into.
bool PrivateFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

LockFileSoundSession::LockFileSoundSession(std::string path) : path_(std::move(path)) {}

LockFileSoundSession::~LockFileSoundSession() {
  if (fd_ >= 0) ::close(fd_);
}

bool LockFileSoundSession::Hold() {
  if (held_ || path_.empty()) return true;
  if (fd_ < 0) {
    // Never through a link, never inherited by a program started from here
    // (it would keep the sound after this copy has ended).
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())) {
      ::close(fd_);
      fd_ = -1;
    }
    // No lock to be had: this copy plays, as it would alone.
    if (fd_ < 0) return held_ = true;
  }
  held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  return held_;
}

std::string SoundLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && PrivateFolder(runtime)) return std::string(runtime) + "/" + kLockName;
  const std::string userRuntime = "/run/user/" + std::to_string(::getuid());
  if (PrivateFolder(userRuntime)) return userRuntime + "/" + kLockName;
  try {
    const std::filesystem::path cache = std::filesystem::path(UserBaseFolder("XDG_CACHE_HOME", ".cache")) / "glimmerbox";
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);
    ::chmod(cache.c_str(), 0700);
    if (PrivateFolder(cache.string())) return (cache / kLockName).string();
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace glimmer
