// Which Qt platform plugin the player asks for, decided before the
// application object exists. A window handed over by a screen-saver daemon
// or a settings dialog (hosted mode, -root, -window-id, /p ID) is an X11
// window, so those modes take Qt's X11 platform even in a Wayland session;
// the full-screen saver and the dialog take Wayland where the session is one.
#pragma once

#include <string>
#include <vector>

namespace glimmer {

// The variables the choice reads; empty when unset.
struct PlatformEnvironment {
  std::string QtQpaPlatform;       // QT_QPA_PLATFORM
  std::string WaylandDisplay;      // WAYLAND_DISPLAY
  std::string X11Display;          // DISPLAY
  std::string XscreensaverWindow;  // XSCREENSAVER_WINDOW
};

struct QtPlatformChoice {
  std::string Platform;  // the value for QT_QPA_PLATFORM; empty: leave it as it is
  std::string Error;     // the mode cannot run here; the player must not start
};

// arguments: the command line without the program name.
QtPlatformChoice DecideQtPlatform(const std::vector<std::string>& arguments, const PlatformEnvironment& env);

// Reads the environment, sets QT_QPA_PLATFORM as decided and returns the
// error, empty when the player may start.
std::string SelectQtPlatform(const std::vector<std::string>& arguments);

}  // namespace glimmer
