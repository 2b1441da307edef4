// HostCanvas: shows a picture inside a native host panel, for controls that
// draw their own content (the Flash stand-in).
#pragma once

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer {

class HostCanvas {
 public:
  virtual ~HostCanvas() = default;
  // Shows picture (opaque) at bounds inside host, replacing what was shown.
  virtual void ShowPicture(void* host, const Rect& bounds, const Bitmap32& picture) = 0;
  // Removes the picture from host.
  virtual void ClearPicture(void* host) = 0;
};

}  // namespace glimmer
