// A shell and a message box that append what they would do to a file instead
// of doing it: the end-to-end tests' copy of the player reads the files to
// see which addresses it would open and which boxes it would show.
#pragma once

#include <string>

#include "platform/MessageBox.h"
#include "platform/Shell.h"

namespace glimmer {

// Appends each address the desktop would be handed (OpenableAddress), one a
// line; others leave no line, as they are never opened.
class FileRecordingShell final : public Shell {
 public:
  explicit FileRecordingShell(std::string path) : path_(std::move(path)) {}
  void OpenUrl(const std::string& address) override;

 private:
  std::string path_;
};

// Appends "[caption] flags=N", the text and "--end--", each on a line, and
// answers OK.
class FileRecordingMessageBox final : public MessageBox {
 public:
  explicit FileRecordingMessageBox(std::string path) : path_(std::move(path)) {}
  int Show(const std::string& text, const std::string& caption, unsigned flags) override;

 private:
  std::string path_;
};

}  // namespace glimmer
