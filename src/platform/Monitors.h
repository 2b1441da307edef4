// Monitors: the screens, in the system's order with the primary one first.
#pragma once

#include <vector>

#include "gfx/Geometry.h"

namespace glimmer {

class Monitors {
 public:
  virtual ~Monitors() = default;
  // Bounds of each monitor in virtual-screen coordinates, primary first.
  virtual std::vector<Rect> MonitorRects() = 0;
  int MonitorCount() { return static_cast<int>(MonitorRects().size()); }
};

}  // namespace glimmer
