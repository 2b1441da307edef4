// FramePresenter: shows a bitmap in a window straight from the bitmap's own
// memory. The window system reads the pixels itself, so a frame costs no copy
// on this side and the caller's thread does not wait for the window system.
#pragma once

#include <functional>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer {

class FramePresenter {
 public:
  virtual ~FramePresenter() = default;
  // Main thread. Starts showing `area` of `frame` at the same place in the
  // window. False when this frame cannot be shown this way (its memory cannot
  // be shared with the window system, the window is gone): nothing was started
  // and `read` is dropped. Otherwise `read` runs later on the main thread,
  // exactly once, when the window system has read the pixels or given up on
  // them; until then the caller leaves them unchanged.
  virtual bool Present(const Bitmap32& frame, const Rect& area, std::function<void()> read) = 0;
  // True where the window system keeps a shown frame's memory until another
  // frame replaces it (see gfx/PixelHold): whoever draws into a former
  // screen then waits for its let-go.
  virtual bool HoldsFrames() const { return false; }
};

}  // namespace glimmer
