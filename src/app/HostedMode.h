// Hosted mode: the saver started by a Linux screen-saver daemon (xscreensaver,
// xsecurelock) as a "hack". The daemon names the window to draw in, or asks
// for the root window; input, locking and the password stay the daemon's.
// This file holds the decision from the command line and the environment,
// and the check of a named window before anything is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmer {

struct HostedTarget {
  bool Hosted = false;
  uint64_t Window = 0;  // 0: the root window
  bool operator==(const HostedTarget&) const = default;
};

struct HostedDecision {
  HostedTarget Target;
  std::string Error;  // a bad or missing window id; the player must not start
};

// -root / --root draw in XSCREENSAVER_WINDOW when it names a window (the
// daemons set it and expect it to win), else in the root window.
// -window-id ID / --window-id ID draw in ID (decimal or 0x hex). No
// argument at all with XSCREENSAVER_WINDOW set is a daemon starting the
// saver bare (xsecurelock does). Everything else is one of the Windows
// switches. xscreensaverWindow: the variable's value, null when unset.
HostedDecision DecideHostedMode(const std::vector<std::string>& arguments, const char* xscreensaverWindow);

// Who plays sound. A daemon runs one hosted copy per monitor: only the one
// that holds the session's sound plays it. A daemon's settings preview
// (-window-id ID, --window-id ID) plays nothing; every other mode plays (the
// preview /p never starts music or video).
enum class SoundRule { Always, WhenHeld, Never };
SoundRule DecideSoundRule(const std::vector<std::string>& arguments, const HostedTarget& hosted);

// Why the window the command line names cannot be drawn in, or nullopt when
// it can (or none is named). Covers hosted mode (with the root window
// already resolved into the target) and the preview (/p ID): the ID must
// parse and the window must exist.
std::optional<std::string> HostWindowProblem(const std::vector<std::string>& arguments, const HostedDecision& hosted);

}  // namespace glimmer
