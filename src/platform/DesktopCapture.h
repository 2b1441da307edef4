// DesktopCapture: the pixels of the desktop as the user saw them before the
// saver covered it.
#pragma once

#include "gfx/Bitmap32.h"

namespace glimmer {

class DesktopCapture {
 public:
  virtual ~DesktopCapture() = default;
  // Copies (0, 0, width, height) of the desktop to (0, 0) of canvas (a plain
  // pixel copy, clipped to canvas). Where the system refuses the copy the
  // rectangle is black.
  virtual void CopyDesktop(Bitmap32& canvas, int width, int height) = 0;
};

}  // namespace glimmer
