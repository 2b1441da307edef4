/*
 * Turns the command line and the daemon's window variable into a hosted target, a sound rule and a
 * reason not to start, and fits a running saver's bitmaps to a resized host. HostWindowProblem
 * builds on the result of DecideHostedMode: it passes on an error found there, and otherwise
 * checks that the window to draw in exists.
 */
#include "app/HostedMode.h"

#include "app/ModeLetter.h"
#include "app/SaverMain.h"
#include "app/ScreenSaver.h"
#include "platform/qt/ForeignWindow.h"
#include "trans/TransThread.h"

namespace glimmer {

namespace {

bool IsOneOf(const std::string& argument, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (argument == name) return true;
  return false;
}

std::string WindowText(uint64_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
  return text;
}

}  // namespace

HostedDecision DecideHostedMode(const std::vector<std::string>& arguments, const char* xscreensaverWindow) {
  HostedDecision decision;
  std::optional<uint64_t> daemonWindow;
  if (xscreensaverWindow != nullptr) daemonWindow = ParseWindowId(xscreensaverWindow);
  // An id of 0 is dropped like an unset variable, because 0 in the target already stands for the
  // root window.
  if (daemonWindow == 0u) daemonWindow.reset();
  if (arguments.empty()) {
    if (daemonWindow) decision.Target = {true, *daemonWindow};
    return decision;
  }
  const std::string& first = arguments[0];
  if (IsOneOf(first, {"-root", "--root"})) {
    decision.Target = {true, daemonWindow.value_or(0)};
  } else if (IsOneOf(first, {"-window-id", "--window-id"})) {
    decision.Target.Hosted = true;
    // Unlike -root, a bad id here does not fall back to the root window: Hosted stays true and
    // Error is filled.
    const std::optional<uint64_t> id = arguments.size() > 1 ? ParseWindowId(arguments[1]) : std::nullopt;
    if (!id || *id == 0) {
      decision.Error = arguments.size() > 1 ? "'" + arguments[1] + "' is not a window id (decimal or 0x hex)"
                                            : first + " needs a window id (decimal or 0x hex)";
    } else {
      decision.Target.Window = *id;
    }
  }
  return decision;
}

SoundRule DecideSoundRule(const std::vector<std::string>& arguments, const HostedTarget& hosted) {
  if (!hosted.Hosted) return SoundRule::Always;
  if (!arguments.empty() && IsOneOf(arguments[0], {"-window-id", "--window-id"})) return SoundRule::Never;
  return SoundRule::WhenHeld;
}

std::optional<std::string> HostWindowProblem(const std::vector<std::string>& arguments, const HostedDecision& hosted) {
  if (!hosted.Error.empty()) return hosted.Error;
  uint64_t window = 0;
  if (hosted.Target.Hosted) {
    window = hosted.Target.Window;
    if (window == 0) return std::string("no X11 display to draw in (DISPLAY, QT_QPA_PLATFORM=xcb)");
  } else if (!arguments.empty() && ModeLetter(arguments[0]) == "P") {
    const std::optional<uint64_t> id = arguments.size() > 1 ? ParseWindowId(arguments[1]) : std::nullopt;
    if (!id || *id == 0)
      return arguments.size() > 1 ? "'" + arguments[1] + "' is not a window id (decimal or 0x hex)"
                                  : arguments[0] + " needs the id of the window to draw in";
    window = *id;
  } else {
    // Neither hosted nor a preview, so no window is named and there is nothing to check.
    return std::nullopt;
  }
  if (!ForeignWindowExists(window)) return "window " + WindowText(window) + " does not exist";
  return std::nullopt;
}

// The host window changed size: the next pictures are composed for the new
// size, and the current one is shown again at once at that size. While a
// transition runs its frames belong to the old size; the caller tries again.
bool TSSWindow::HostResized() {
  // True means no retry is needed, also when there is nothing to resize; false is returned before
  // anything has changed, so the call can simply be repeated.
  if (Closed() || !SaverActive || PreviewActive) return true;
  if (Trans().TransitionBusy.load()) return false;
  Drift.Stop();
  form_.Image32().Bitmap.SetSize(form_.ScreenWidth(), form_.ScreenHeight());
  WaitForBackground();
  BackgroundBitmap.SetSize(form_.ClientWidth(), form_.ClientHeight());
  PaintBackground(BackgroundBitmap);
  Pictures->SetFrameSize(form_.ClientWidth(), form_.ClientHeight());
  // Without a valid current item, or while video or Flash plays, no picture is loaded again and
  // the resized bitmap is only repainted.
  if (CurrentItem >= 0 && CurrentItem < ImageCount() && !VideoPlaying() && !FlashPlaying()) {
    ShowDirectly = true;
    LoadImage(CurrentItem, false);
  } else {
    form_.Image32().Repaint();
  }
  return true;
}

}  // namespace glimmer
