// Cursor: the mouse cursor's show counter (visible while the counter is 0 or
// more, as ShowCursor counts) and its position in screen coordinates.
#pragma once

#include "gfx/Geometry.h"

namespace glimmer {

class Cursor {
 public:
  virtual ~Cursor() = default;
  // Adds 1 (show) or subtracts 1 (hide) and returns the new counter.
  virtual int ShowCursor(bool show) = 0;
  virtual Point GetCursorPos() = 0;
  // False where the window system tells a program where the pointer is only
  // through the pointer's events in the program's own windows (Wayland):
  // before the first of them, GetCursorPos says nothing.
  virtual bool PositionKnownBeforeInput() { return true; }
};

// The counter itself, shared by the real cursor and the fake.
class CursorCounter {
 public:
  int Apply(bool show) { return count_ += show ? 1 : -1; }
  bool Visible() const { return count_ >= 0; }
  int Count() const { return count_; }

 private:
  int count_ = 0;
};

}  // namespace glimmer
