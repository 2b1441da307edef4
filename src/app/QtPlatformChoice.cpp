/*
 * Chooses the Qt platform from the arguments and four environment variables. The decision itself
 * works on values passed in, while SelectQtPlatform reads the real environment and writes the
 * outcome back. Modes that draw in an X11 window are settled first; the rest only get a default
 * when none is set.
 */
#include "app/QtPlatformChoice.h"

#include <cstdlib>

#include "app/HostedMode.h"
#include "app/ModeLetter.h"

namespace glimmer {

namespace {

// QT_QPA_PLATFORM may list several plugins ("wayland;xcb"), each with
// options after a colon.
bool NamesWayland(const std::string& platforms) {
  size_t start = 0;
  // For "offscreen;wayland" the first pass ends at 9 and the second compares from 10 and matches.
  // A start equal to the length is still valid for compare, so an empty string is handled too.
  while (start <= platforms.size()) {
    size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    if (platforms.compare(start, 7, "wayland") == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

QtPlatformChoice DecideQtPlatform(const std::vector<std::string>& arguments, const PlatformEnvironment& env) {
  const char* daemonWindow = env.XscreensaverWindow.empty() ? nullptr : env.XscreensaverWindow.c_str();
  const bool inX11Window = DecideHostedMode(arguments, daemonWindow).Target.Hosted ||
                           (!arguments.empty() && ModeLetter(arguments[0]) == "P");
  QtPlatformChoice choice;
  if (inX11Window) {
    // A platform chosen on purpose (offscreen, xcb) stays; Wayland cannot
    // draw in an X11 window.
    if (!env.QtQpaPlatform.empty() && !NamesWayland(env.QtQpaPlatform)) return choice;
    // A list such as "xcb;wayland" is replaced as well, since one entry names Wayland.
    choice.Platform = "xcb";
    if (env.X11Display.empty()) choice.Error = "no X11 display to draw in (DISPLAY is not set)";
    return choice;
  }
  // Qt tries the entries in order, so xcb is the fallback.
  if (env.QtQpaPlatform.empty() && !env.WaylandDisplay.empty()) choice.Platform = "wayland;xcb";
  return choice;
}

std::string SelectQtPlatform(const std::vector<std::string>& arguments) {
  const PlatformEnvironment env{Variable("QT_QPA_PLATFORM"), Variable("WAYLAND_DISPLAY"), Variable("DISPLAY"),
                                Variable("XSCREENSAVER_WINDOW")};
  const QtPlatformChoice choice = DecideQtPlatform(arguments, env);
  if (choice.Error.empty() && !choice.Platform.empty()) setenv("QT_QPA_PLATFORM", choice.Platform.c_str(), 1);
  return choice.Error;
}

}  // namespace glimmer
