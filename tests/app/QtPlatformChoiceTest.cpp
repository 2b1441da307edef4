// The Qt platform each mode asks for: X11 wherever the player draws in a
// window it is given, Wayland for its own windows in a Wayland session.
#include <gtest/gtest.h>

#include "app/QtPlatformChoice.h"

namespace glimmer {
namespace {

TEST(QtPlatformChoice, ModesAndSessions) {
  struct Case {
    std::vector<std::string> args;
    PlatformEnvironment env;
    std::string platform;
    bool error;
  };
  const PlatformEnvironment wayland{"", "wayland-1", "", ""};
  const PlatformEnvironment both{"", "wayland-1", ":0", ""};
  const PlatformEnvironment x11{"", "", ":0", ""};
  const Case cases[] = {
      // The saver's own windows follow the session.
      {{"/s"}, wayland, "wayland;xcb", false},
      {{"/S"}, both, "wayland;xcb", false},
      {{"/c"}, both, "wayland;xcb", false},
      {{}, both, "wayland;xcb", false},
      {{"/s"}, x11, "", false},
      {{"/c"}, x11, "", false},
      {{"/s"}, {"xcb", "wayland-1", ":0", ""}, "", false},        // asked for on purpose
      {{"/s"}, {"offscreen", "wayland-1", "", ""}, "", false},
      // A window handed over is an X11 window, whatever the session.
      {{"-root"}, both, "xcb", false},
      {{"--root"}, x11, "xcb", false},
      {{"-window-id", "0x2A"}, both, "xcb", false},
      {{}, {"", "wayland-1", ":0", "0x1234"}, "xcb", false},  // a daemon starting the saver bare
      {{"/p", "123"}, both, "xcb", false},
      {{"/p", "123"}, {"wayland", "wayland-1", ":0", ""}, "xcb", false},
      {{"-root"}, {"wayland:nogl;xcb", "wayland-1", ":0", ""}, "xcb", false},
      {{"/p", "123"}, {"offscreen", "", "", ""}, "", false},   // tests draw off screen
      {{"-root"}, {"xcb", "", ":1", ""}, "", false},
      // No X server: the mode cannot run, and says so before Qt aborts.
      {{"-root"}, wayland, "xcb", true},
      {{"/p", "123"}, wayland, "xcb", true},
      {{"-window-id", "42"}, {"", "", "", ""}, "xcb", true},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    label += "QT_QPA_PLATFORM=" + c.env.QtQpaPlatform + " WAYLAND_DISPLAY=" + c.env.WaylandDisplay +
             " DISPLAY=" + c.env.X11Display + " XSCREENSAVER_WINDOW=" + c.env.XscreensaverWindow;
    const QtPlatformChoice choice = DecideQtPlatform(c.args, c.env);
    EXPECT_EQ(choice.Platform, c.platform) << label;
    EXPECT_EQ(!choice.Error.empty(), c.error) << label;
  }
}

}  // namespace
}  // namespace glimmer
