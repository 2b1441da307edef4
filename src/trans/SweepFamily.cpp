// Effects 101 and 102: a tile an eighth of the picture wide and high runs a
// clockwise rectangular spiral, from the centre outward or from the top-left
// corner inward, publishing the new picture under it at each step.
#include <algorithm>

#include "gfx/Arith.h"
#include "trans/EffectFrames.h"
#include "trans/RegionEffects.h"

namespace glimmer {

SweepSize SweepSizeFor(int w, int h, int n) {
  RequireDivisor(n);
  using Real = long double;
  SweepSize s;
  s.TileW = Ceil(static_cast<Real>(w) / 8);
  s.TileH = Ceil(static_cast<Real>(h) / 8);
  // Derived from the height and used on both axes.
  s.Speed = Ceil(static_cast<Real>(h) / (static_cast<Real>(n) / 4));
  return s;
}

std::vector<Rect> SweepRects(int k, int w, int h, int n) {
  std::vector<Rect> out;
  if (k != 1 && k != 2) return out;
  const SweepSize size = SweepSizeFor(w, h, n);
  const int tw = size.TileW, th = size.TileH;
  int xmin, ymin, xmax, ymax, x, y;
  if (k == 1) {
    xmin = w / 2 - tw;
    ymin = h / 2 - th;
    xmax = w / 2;
    ymax = h / 2;
    x = xmin;
    y = ymin;
  } else {
    xmin = -1;
    ymin = -1;
    xmax = w - tw + 1;
    ymax = h - th + 1;
    x = 0;
    y = 0;
  }
  int dx = size.Speed, dy = 0;
  // Each turn widens (k = 1) or narrows (k = 2) the spiral by a tile on the
  // side just finished.
  const int grow = k == 1 ? 1 : -1;
  const int64_t last = 4 * static_cast<int64_t>(n);
  bool done = false;
  for (int64_t i = 0; !done && i <= last; ++i) {
    out.push_back(MakeRect(std::max(x, 0), std::max(y, 0), std::min(x + tw, w), std::min(y + th, h)));
    x += dx;
    y += dy;
    if (dx > 0 && x >= xmax) {
      ymin -= grow * th;
      x = xmax;
      dy = dx;
      dx = 0;
    } else if (dy > 0 && y >= ymax) {
      xmax += grow * tw;
      y = ymax;
      dx = -dy;
      dy = 0;
    } else if (dx < 0 && x <= xmin) {
      ymax += grow * th;
      x = xmin;
      dy = dx;
      dx = 0;
    } else if (dy < 0 && y <= ymin) {
      xmin -= grow * tw;
      y = ymin;
      dx = -dy;
      dy = 0;
    }
    done = k == 1 ? (x <= 0 && y <= 0) : (xmax < xmin || ymax < ymin);
  }
  return out;
}

EffectFramesPtr SweepFrames(int sub, int w, int h, int n) { return NewRectFrames(SweepRects(sub, w, h, n)); }

}  // namespace glimmer
