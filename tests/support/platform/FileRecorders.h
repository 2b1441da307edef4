// A shell and a message box that append what they would do to a file instead
// of doing it: the end-to-end tests' copy of the player reads the files to
// see which addresses it would open and which boxes it would show.
#pragma once

#include <string>

#include "platform/MediaPlayer.h"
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

// Passes every call to the real player and appends one line for each open
// ("open NAME sound=on|off"), its outcome ("opened NAME" or "refused NAME"),
// each play and close, and each report ("notify N", N the NotifyValue's
// number), NAME being the file's name.
class FileRecordingMediaPlayer final : public MediaPlayer {
 public:
  FileRecordingMediaPlayer(std::string path, MediaPlayer& player) : path_(std::move(path)), player_(player) {}
  void SetFileName(const std::string& fileName) override { player_.SetFileName(fileName); }
  std::string FileName() const override { return player_.FileName(); }
  void SetNotify(bool notify) override { player_.SetNotify(notify); }
  bool Notify() const override { return player_.Notify(); }
  void SetOnNotify(std::function<void(NotifyValue)> handler) override;
  void Open(std::function<void(bool opened)> onOpened) override;
  bool Opening() const override { return player_.Opening(); }
  void SetSoundOutput(bool on) override {
    sound_ = on;
    player_.SetSoundOutput(on);
  }
  void Play() override;
  void Stop() override { player_.Stop(); }
  void Close() override;
  void SetDisplay(void* host) override { player_.SetDisplay(host); }
  void SetDisplayRect(const Rect& rect) override { player_.SetDisplayRect(rect); }
  Rect DisplayRect() const override { return player_.DisplayRect(); }

 private:
  std::string Name() const;
  std::string path_;
  MediaPlayer& player_;
  bool sound_ = true;
};

}  // namespace glimmer
