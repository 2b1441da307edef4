/*
 * Appends a text record of shell, message box and media player calls to a file. The media player
 * wraps another player, forwards calls to it and also records what comes back through its
 * callbacks.
 */
#include "platform/FileRecorders.h"

#include <filesystem>
#include <fstream>

namespace glimmer {

namespace {

void AppendRecord(const std::string& path, const std::string& record) {
  // The temporary stream closes at the end of the statement, so each record is written out before
  // the next call.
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

std::string FileRecordingMediaPlayer::Name() const {
  return std::filesystem::path(player_.FileName()).filename().string();
}

void FileRecordingMediaPlayer::Open(std::function<void(bool opened)> onOpened) {
  AppendRecord(path_, "open " + Name() + (sound_ ? " sound=on\n" : " sound=off\n"));
  // The name is captured now, so the outcome is logged under the file that was requested. The
  // callback uses this, so the recorder must outlive the pending open.
  player_.Open([this, onOpened = std::move(onOpened), name = Name()](bool opened) {
    AppendRecord(path_, (opened ? "opened " : "refused ") + name + "\n");
    onOpened(opened);
  });
}

void FileRecordingMediaPlayer::SetOnNotify(std::function<void(NotifyValue)> handler) {
  // Wrapping an empty handler would give the player a non-empty one that throws when called.
  if (!handler) {
    player_.SetOnNotify(nullptr);
    return;
  }
  player_.SetOnNotify([this, handler = std::move(handler)](NotifyValue value) {
    AppendRecord(path_, "notify " + std::to_string(static_cast<int>(value)) + "\n");
    handler(value);
  });
}

void FileRecordingMediaPlayer::Play() {
  player_.Play();
  AppendRecord(path_, "play " + Name() + "\n");
}

void FileRecordingMediaPlayer::Close() {
  AppendRecord(path_, "close\n");
  player_.Close();
}

}  // namespace glimmer
