#include "platform/FileRecorders.h"

#include <fstream>

namespace glimmer {

namespace {

void AppendRecord(const std::string& path, const std::string& record) {
  std::ofstream(path, std::ios::binary | std::ios::app) << record;
}

}  // namespace

void FileRecordingShell::OpenUrl(const std::string& address) {
  if (const auto openable = OpenableAddress(address)) AppendRecord(path_, *openable + "\n");
}

int FileRecordingMessageBox::Show(const std::string& text, const std::string& caption, unsigned flags) {
  AppendRecord(path_, "[" + caption + "] flags=" + std::to_string(flags) + "\n" + text + "\n--end--\n");
  return kIdOk;
}

}  // namespace glimmer
