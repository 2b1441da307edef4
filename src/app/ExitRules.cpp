/*
 * Decides from one message, the exit settings and two pointer positions what the saver does next,
 * keeping no state of its own. The message kind first picks the setting that applies; Escape and
 * the hot keys are then judged on key-down only.
 */
#include "app/ExitRules.h"

#include <cstdlib>

namespace glimmer {

namespace {

bool Moved(const Point& start, const Point& pointer, int threshold) {
  // Strictly greater: with threshold 5, an offset of 5 on either axis is still no move, and 6 is.
  return std::abs(pointer.X - start.X) > threshold || std::abs(pointer.Y - start.Y) > threshold;
}

}  // namespace

ExitAction DecideExit(const Msg& message, const SaverSettings& settings, const Point& start, const Point& pointer,
                      int threshold) {
  bool exit = false;
  switch (message.Message) {
    case kWmMouseMove: {
      const bool moved = Moved(start, pointer, threshold);
      if (moved && !settings.ExitMouseMove) return ExitAction::ShowCursor;
      exit = moved;
      break;
    }
    case kWmKeyDown:
    case kWmKeyUp:
    case kWmSysKeyDown:
    case kWmSysKeyUp:
      exit = settings.ExitKeyboard;
      break;
    case kWmLButtonDown:
    case kWmRButtonDown:
    case kWmMButtonDown:
    case kWmActivate:
    case kWmNcActivate:
    case kWmActivateApp:
      exit = settings.ExitMouseButton;
      break;
    default:
      break;
  }
  const bool keyDown = message.Message == kWmKeyDown;
  // Escape has its own switch, so it can end the saver even with ExitKeyboard off.
  if (keyDown && message.WParam == kVkEscape && settings.ExitESC) exit = true;
  if (!exit) return ExitAction::Ignore;
  // The hot keys count only where a key press ends the saver at all.
  if (keyDown && message.WParam == kVkF1) return ExitAction::FinishWithF1Link;
  if (keyDown && message.WParam == kVkF2) return ExitAction::SetWallpaper;
  return ExitAction::Finish;
}

}  // namespace glimmer
