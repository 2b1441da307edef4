// Which input ends the full-screen saver: the exit settings judge each
// window message; the pointer must leave a small square around where it was
// when the saver came up before a move counts. F1 ends the saver with the
// package's F1 address in place of its exit address; F2 keeps it running and
// makes the current picture the wallpaper.
#pragma once

#include "app/Messages.h"
#include "gfx/Geometry.h"
#include "package/SaverSettings.h"

namespace glimmer {

// How far (in pixels, either axis) the pointer may stray without it being a move.
inline constexpr int kMouseMoveThreshold = 5;

enum class ExitAction {
  Ignore,
  ShowCursor,  // a move that does not end the saver brings the cursor back
  Finish,
  FinishWithF1Link,
  SetWallpaper,
};

// pointer: where the pointer is now (for mouse moves); start: where it was
// when the saver was shown.
ExitAction DecideExit(const Msg& message, const SaverSettings& settings, const Point& start, const Point& pointer,
                      int threshold = kMouseMoveThreshold);

}  // namespace glimmer
