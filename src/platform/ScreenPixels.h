// ScreenPixels: what a window that shows an image asks of the image: the size
// it shows it at, and a read of the pixels it shows now.
#pragma once

#include <functional>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer {

class ScreenPixels {
 public:
  virtual ~ScreenPixels() = default;
  // Size of the window's view in image pixels.
  virtual void SetViewSize(int width, int height) = 0;
  // Runs fn with the shown pixels, which nothing changes meanwhile; area is
  // the part the window is about to read.
  virtual void ReadScreen(const Rect& area, const std::function<void(const Bitmap32&)>& fn) const = 0;
};

}  // namespace glimmer
