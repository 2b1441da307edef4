// Recording fakes of the platform services, for tests without a display.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/HostCanvas.h"
#include "platform/Platform.h"
#include "platform/ProcessRunner.h"
#include "platform/SoundSession.h"
#include "platform/VirtualClock.h"

namespace glimmer {

// One shared journal, so that tests can check the order of calls across
// services ("media.close" before "password.verify" ...).
struct FakeJournal {
  std::vector<std::string> Entries;
  void Add(std::string entry) { Entries.push_back(std::move(entry)); }
  // Index of the first entry equal to entry, or -1.
  int IndexOf(const std::string& entry) const;
  int Count(const std::string& entry) const;
};

class FakeCursor final : public Cursor {
 public:
  explicit FakeCursor(FakeJournal& j) : journal_(j) {}
  int ShowCursor(bool show) override;
  Point GetCursorPos() override { return Position; }
  bool PositionKnownBeforeInput() override { return KnownBeforeInput; }
  CursorCounter Counter;
  Point Position;
  bool KnownBeforeInput = true;

 private:
  FakeJournal& journal_;
};

class FakeShell final : public Shell {
 public:
  explicit FakeShell(FakeJournal& j) : journal_(j) {}
  void OpenUrl(const std::string& address) override;
  std::vector<std::string> Opened;

 private:
  FakeJournal& journal_;
};

class FakeSystemParameters final : public SystemParameters {
 public:
  explicit FakeSystemParameters(FakeJournal& j) : journal_(j) {}
  void SetScreenSaverRunning(bool running) override;
  void ApplyDeskWallpaper(const std::string& path, bool stretched) override;
  bool ScreenSaverRunning = false;
  std::string WallpaperPath;
  bool WallpaperStretched = false;

 private:
  FakeJournal& journal_;
};

class FakeHotKeys final : public HotKeys {
 public:
  explicit FakeHotKeys(FakeJournal& j) : journal_(j) {}
  bool RegisterHotKey(int id, unsigned modifiers, int virtualKey) override;
  bool UnregisterHotKey(int id) override;
  struct Key {
    int Id;
    unsigned Modifiers;
    int VirtualKey;
  };
  std::vector<Key> Registered;

 private:
  FakeJournal& journal_;
};

class FakeMonitors final : public Monitors {
 public:
  std::vector<Rect> MonitorRects() override {
    if (!FailWith.empty()) throw std::runtime_error(FailWith);
    return Rects;
  }
  std::vector<Rect> Rects{Rect{0, 0, 800, 600}};
  std::string FailWith;  // when set, the query fails with this text
};

class FakeDesktopCapture final : public DesktopCapture {
 public:
  explicit FakeDesktopCapture(FakeJournal& j) : journal_(j) {}
  void CopyDesktop(Bitmap32& canvas, int width, int height) override;
  Pixel Fill = 0xFF336699u;

 private:
  FakeJournal& journal_;
};

class FakePasswordService final : public PasswordService {
 public:
  explicit FakePasswordService(FakeJournal& j) : journal_(j) {}
  bool HasVerifier() override { return Verifier; }
  bool VerifyScreenSavePwd() override;
  bool HasPasswordChange() override { return Changer; }
  void PwdChangePassword(uint64_t parentWindow) override;
  bool Verifier = true;
  bool Changer = false;
  // Answers of successive prompts; true once they run out.
  std::deque<bool> Answers;
  int Prompts = 0;

 private:
  FakeJournal& journal_;
};

class FakeMessageBox final : public MessageBox {
 public:
  explicit FakeMessageBox(FakeJournal& j) : journal_(j) {}
  int Show(const std::string& text, const std::string& caption, unsigned flags) override;
  struct Shown {
    std::string Text, Caption;
    unsigned Flags;
  };
  std::vector<Shown> Boxes;
  // Runs while a box is up, as the user would act on it.
  std::function<void()> WhileShown;

 private:
  FakeJournal& journal_;
};

class FakeMediaPlayer final : public MediaPlayer {
 public:
  explicit FakeMediaPlayer(FakeJournal& j) : journal_(j) {}
  void SetFileName(const std::string& fileName) override { fileName_ = fileName; }
  std::string FileName() const override { return fileName_; }
  void SetNotify(bool notify) override;
  bool Notify() const override { return notify_; }
  void SetOnNotify(std::function<void(NotifyValue)> handler) override { handler_ = std::move(handler); }
  // Fails like a device for a missing or empty file, or one whose name
  // contains Unplayable (when that is set). With InlineOpens the outcome is
  // reported inside Open (a device that knows every file at once);
  // otherwise it waits for FinishOpen.
  void Open(std::function<void(bool opened)> onOpened) override;
  bool Opening() const override { return static_cast<bool>(onOpened_); }
  void SetSoundOutput(bool on) override;
  // Reports the pending open's outcome.
  void FinishOpen();
  void Play() override;
  void Stop() override;
  void Close() override;
  void SetDisplay(void* host) override;
  void SetDisplayRect(const Rect& rect) override;
  Rect DisplayRect() const override { return open_ ? NaturalSize : Rect{}; }
  // Reports a completion as the device would.
  void Complete(NotifyValue value);
  bool IsOpen() const { return open_; }
  bool SoundOutput() const { return soundOutput_; }
  void* Display() const { return display_; }
  bool InlineOpens = true;
  Rect NaturalSize{0, 0, 320, 240};
  std::string Unplayable;
  // Every file opened, in order.
  std::vector<std::string> Opened;

 private:
  FakeJournal& journal_;
  std::string fileName_;
  bool notify_ = false;
  bool open_ = false;
  bool soundOutput_ = true;
  void* display_ = nullptr;
  std::function<void(NotifyValue)> handler_;
  std::function<void(bool)> onOpened_;
};

// The session's sound, held by another copy while Free is false.
class FakeSoundSession final : public SoundSession {
 public:
  bool Hold() override {
    ++Asked;
    held_ = held_ || Free;
    return held_;
  }
  bool Free = true;
  int Asked = 0;

 private:
  bool held_ = false;
};

class FakeFlashControl final : public FlashControl {
 public:
  void SetMovie(const std::string& path) override { movie_ = path; }
  std::string Movie() const override { return movie_; }
  void SetPlaying(bool playing) override { playing_ = playing; }
  bool Playing() const override { return playing_; }
  void Play() override { playing_ = true; }
  void Stop() override {
    if (!StopFailure.empty()) throw std::runtime_error(StopFailure);
    playing_ = false;
  }
  bool IsPlaying() override { return playing_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  void SetBounds(const Rect& bounds) override { bounds_ = bounds; }
  bool Visible() const { return visible_; }
  Rect Bounds() const { return bounds_; }
  std::string StopFailure;  // when set, Stop fails with this text

 private:
  std::string movie_;
  bool playing_ = false;
  bool visible_ = false;
  Rect bounds_;
};

class FakeFlashControlFactory final : public FlashControlFactory {
 public:
  explicit FakeFlashControlFactory(FakeJournal& j) : journal_(j) {}
  std::unique_ptr<FlashControl> CreateFlashControl(void* host) override;
  // The next this many creations fail as an unregistered control does.
  int FailuresLeft = 0;
  int Creations = 0;
  // The control made last (owned by its creator).
  FakeFlashControl* Last = nullptr;

 private:
  FakeJournal& journal_;
};

// A timer driven by hand: Fire runs the tick handler when enabled.
class FakeTimer final : public Timer {
 public:
  explicit FakeTimer(FakeJournal& j, std::string name) : journal_(j), name_(std::move(name)) {}
  void SetInterval(uint32_t ms) override;
  uint32_t Interval() const override { return interval_; }
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return enabled_; }
  void SetOnTimer(std::function<void()> handler) override { handler_ = std::move(handler); }
  // Runs one tick if the timer is enabled; returns whether it ran.
  bool Fire();
  // Number of times the count was (re)started.
  int Starts = 0;

 private:
  FakeJournal& journal_;
  std::string name_;
  uint32_t interval_ = 1000;
  bool enabled_ = false;
  std::function<void()> handler_;
};

class FakeTimerFactory final : public TimerFactory {
 public:
  explicit FakeTimerFactory(FakeJournal& j) : journal_(j) {}
  std::unique_ptr<Timer> CreateTimer() override;
  // Every timer created so far, in creation order (owned by their creators).
  std::vector<FakeTimer*> Created;

 private:
  FakeJournal& journal_;
};

class FakeHostCanvas final : public HostCanvas {
 public:
  void ShowPicture(void* host, const Rect& bounds, const Bitmap32& picture) override;
  void ClearPicture(void* host) override;
  void* Host = nullptr;
  Rect Bounds;
  Bitmap32 Picture;  // empty while cleared
  int Shows = 0;
};

// Runs nothing: records each command and answers with Handler's result
// (exit code 0 when unset); Missing makes the start fail.
class FakeProcessRunner final : public ProcessRunner {
 public:
  ProcessResult RunAndWait(const std::vector<std::string>& argv) override;
  std::vector<std::vector<std::string>> Commands;
  std::function<uint32_t(const std::vector<std::string>&)> Handler;
  bool Missing = false;
};

}  // namespace glimmer
