// Small value types for geometry. Rectangles follow the GDI convention:
// Left/Top are inside, Right/Bottom are outside.
#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>

#include "gfx/Arith.h"

namespace glimmer {

struct Point {
  int X = 0;
  int Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  // No pixel inside: zero or negative extent.
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

constexpr Rect MakeRect(int left, int top, int right, int bottom) { return Rect{left, top, right, bottom}; }
constexpr Rect SizeRect(int width, int height) { return Rect{0, 0, width, height}; }

// Intersection; an empty result is returned as (0,0,0,0), as IntersectRect does.
inline Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
         std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return Rect{};
  return r;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline Rect Union(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? Rect{} : b;
  if (b.IsEmpty()) return a;
  return Rect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom)};
}

inline Rect Offset(const Rect& r, int dx, int dy) {
  return Rect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Window systems count a window in device-independent units and its pixels
// as units times a device pixel ratio (2 on a doubled screen).
// A length in units as pixels, to the nearest pixel.
inline int ScaleLength(int length, double ratio) { return Round(length * ratio); }
// The rectangle covering r once scaled by ratio: edges rounded outward, so
// that a repaint of the result never misses a pixel of r.
inline Rect ScaleOutward(const Rect& r, double ratio) {
  return Rect{static_cast<int>(std::floor(r.Left * ratio)), static_cast<int>(std::floor(r.Top * ratio)),
              Ceil(r.Right * ratio), Ceil(r.Bottom * ratio)};
}

inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Point& p) {
  return os << "(" << p.X << "," << p.Y << ")";
}

}  // namespace glimmer
