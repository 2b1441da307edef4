// The Linux implementations of the platform services, on Qt 6 (plus PAM for
// the password and Xlib for the hot keys where the display is X11).
#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/qt/QtHostCanvas.h"
#include "platform/qt/QtMediaPlayer.h"

namespace glimmer {

class QtCursor final : public Cursor {
 public:
  QtCursor();
  ~QtCursor() override;
  int ShowCursor(bool show) override;
  Point GetCursorPos() override;
  bool PositionKnownBeforeInput() override;

 private:
  CursorCounter counter_;
  bool overridden_ = false;
  // Applies the hidden cursor again when the pointer enters a window.
  std::unique_ptr<QObject> enterWatch_;
};

class QtShell final : public Shell {
 public:
  void OpenUrl(const std::string& address) override;
};

class QtSystemParameters final : public SystemParameters {
 public:
  void SetScreenSaverRunning(bool running) override { screenSaverRunning_ = running; }
  void ApplyDeskWallpaper(const std::string& path, bool stretched) override;
  bool ScreenSaverRunning() const { return screenSaverRunning_; }

 private:
  bool screenSaverRunning_ = false;
};

class QtHotKeys final : public HotKeys {
 public:
  ~QtHotKeys() override;
  bool RegisterHotKey(int id, unsigned modifiers, int virtualKey) override;
  bool UnregisterHotKey(int id) override;

 private:
  struct Grab {
    int Id;
    unsigned Modifiers;
    int VirtualKey;
    bool Grabbed;
  };
  std::vector<Grab> grabs_;
};

class QtMonitors final : public Monitors {
 public:
  std::vector<Rect> MonitorRects() override;
};

class QtDesktopCapture final : public DesktopCapture {
 public:
  void CopyDesktop(Bitmap32& canvas, int width, int height) override;
};

// Checks the user's own login password with PAM, asked for in a small dialog
// (on Wayland inside the full-screen window that has the keyboard).
class QtPasswordService final : public PasswordService {
 public:
  bool HasVerifier() override { return true; }
  bool VerifyScreenSavePwd() override;
  bool HasPasswordChange() override { return false; }
  void PwdChangePassword(uint64_t) override {}
};

// True when PAM accepts password for the user running the program.
bool CheckOwnPassword(const std::string& password);

class QtMessageBox final : public MessageBox {
 public:
  int Show(const std::string& text, const std::string& caption, unsigned flags) override;
  // The application's window icon, made when the first box needs it (a
  // saver's start shows no icon and should not spend time reading one).
  void SetWindowIconSource(std::function<QIcon()> source) { iconSource_ = std::move(source); }

 private:
  std::function<QIcon()> iconSource_;
};

class QtTimer final : public Timer {
 public:
  QtTimer();
  void SetInterval(uint32_t ms) override;
  uint32_t Interval() const override { return interval_; }
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return enabled_; }
  void SetOnTimer(std::function<void()> handler) override;

 private:
  void Update();
  QTimer timer_;
  uint32_t interval_ = 1000;
  bool enabled_ = false;
  std::function<void()> handler_;
};

class QtTimerFactory final : public TimerFactory {
 public:
  std::unique_ptr<Timer> CreateTimer() override { return std::make_unique<QtTimer>(); }
};

// Owns one of each service; Make binds them with the given store, clock,
// random source and Flash control factory into a Platform (with another shell,
// message box and media player where given: the end-to-end tests'
// recorders). Construct it after the QApplication.
struct QtPlatformServices {
  // A saver's first picture comes before its music starts the media backend.
  QtPlatformServices() { Media.SetWaitForWindow(true); }

  QtCursor Cur;
  QtShell Sh;
  QtSystemParameters SysParams;
  QtHotKeys Keys;
  QtMonitors Screens;
  QtDesktopCapture Desktop;
  QtPasswordService Passwords;
  QtMessageBox Messages;
  QtMediaPlayer Media;
  QtHostCanvas Canvas;
  QtTimerFactory Timers;

  Platform Make(RegistryStore& registry, Clock& clock, Random& random, FlashControlFactory& flash) {
    return Make(registry, clock, random, flash, Sh, Messages);
  }
  Platform Make(RegistryStore& registry, Clock& clock, Random& random, FlashControlFactory& flash, Shell& shell,
                MessageBox& messages) {
    return Make(registry, clock, random, flash, shell, messages, Media);
  }
  Platform Make(RegistryStore& registry, Clock& clock, Random& random, FlashControlFactory& flash, Shell& shell,
                MessageBox& messages, MediaPlayer& media) {
    return Platform{registry,  Cur,      shell, SysParams, Keys,   Screens, Desktop,
                    Passwords, messages, media, flash,     Timers, clock,   random};
  }
};

}  // namespace glimmer
