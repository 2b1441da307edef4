// The fixture of the tests that run the real player under Xvfb: a display,
// a scratch folder, the player's environment and a saver made from a
// package written in code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "AppFixture.h"
#include "XvfbSupport.h"

namespace glimmer::testing {

// The player's private temporary folders in tmp (Qt makes its own runtime
// folder there too when it finds none).
inline int PlayerTempFolders(const std::filesystem::path& tmp) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tmp))
    if (entry.path().filename().string().rfind("glimmerbox-", 0) == 0) ++n;
  return n;
}

#ifdef GLIMMER_HAVE_X11

class PlayerOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed: the end-to-end tests need it (scripts/setup installs it)";
    display_ = MakeDisplay();
    ASSERT_TRUE(display_->Ok()) << "Xvfb did not start";
    dir_ = std::filesystem::temp_directory_path() /
           ("glimmer-e2e-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "tmp");
  }
  void TearDown() override {
    display_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  virtual std::unique_ptr<VirtualDisplay> MakeDisplay() { return std::make_unique<VirtualDisplay>(); }
  std::vector<std::string> Env() const {
    return {"DISPLAY=" + display_->Name(),
            "QT_QPA_PLATFORM=xcb",
            "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
            "XDG_DATA_HOME=" + (dir_ / "data").string(),
            "XDG_RUNTIME_DIR=" + dir_.string(),
            "GLIMMER_SHELL_LOG=" + (dir_ / "shell.log").string(),
            "GLIMMER_MESSAGEBOX_LOG=" + (dir_ / "messages.log").string()};
  }
  // Env() with the player's temporary folders made under dir_/tmp.
  std::vector<std::string> EnvWithTmp() const {
    std::vector<std::string> env = Env();
    env.push_back("TMPDIR=" + (dir_ / "tmp").string());
    return env;
  }
  std::string MakeSaver(const PackageContent& content, const std::string& name = "test.scr") {
    const std::string path = (dir_ / name).string();
    // The tests' copy of the player, where there is one, records what the
    // environment asks for (GLIMMER_SHELL_LOG ...).
#ifdef GLIMMER_RECORDING_PLAYER_PATH
    WriteSaver(GLIMMER_RECORDING_PLAYER_PATH, path, WritePackage(content));
#else
    WriteSaver(GLIMMER_PLAYER_PATH, path, WritePackage(content));
#endif
    return path;
  }
  // Polls screenshots until pred holds for one; false after the time.
  bool WaitForScreen(const std::function<bool(const Bitmap32&)>& pred, std::chrono::milliseconds limit,
                     Window window = 0, int w = 1280, int h = 720) {
    return testing::WaitForScreen(*display_, pred, limit, window, w, h);
  }
  std::unique_ptr<VirtualDisplay> display_;
  std::filesystem::path dir_;
};

#endif

}  // namespace glimmer::testing
