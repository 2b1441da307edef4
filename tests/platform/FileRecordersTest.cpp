#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/FileRecorders.h"
#include "platform/MessageBox.h"

namespace glimmer {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TempLog {
  explicit TempLog(const char* name) {
    Path = (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()))).string();
    std::filesystem::remove(Path);
  }
  ~TempLog() { std::filesystem::remove(Path); }
  std::string Path;
};

// What the end-to-end tests read back: only addresses the desktop would be
// handed, as it would get them, and every box with its caption and flags.
TEST(FileRecorders, RecordWhatWouldBeOpenedAndShown) {
  TempLog shellLog("glimmer-shell-log");
  TempLog boxLog("glimmer-box-log");
  FileRecordingShell shell(shellLog.Path);
  shell.OpenUrl("https://example.com/a");
  shell.OpenUrl("file:///etc/passwd");
  shell.OpenUrl("mailto:a@b.c?subject=Hi&attach=/etc/passwd");
  EXPECT_EQ(Slurp(shellLog.Path), "https://example.com/a\nmailto:a@b.c?subject=Hi\n");
  FileRecordingMessageBox box(boxLog.Path);
  EXPECT_EQ(box.Show("line 1\r\nline 2", "Screen Saver", kMbIconError), kIdOk);
  EXPECT_EQ(box.Show("again", "Other", 0), kIdOk);
  EXPECT_EQ(Slurp(boxLog.Path), "[Screen Saver] flags=16\nline 1\r\nline 2\n--end--\n[Other] flags=0\nagain\n--end--\n");
}

}  // namespace
}  // namespace glimmer
