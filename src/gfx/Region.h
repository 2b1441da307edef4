// Region: a set of pixels stored as sorted, disjoint spans per row, the
// stand-in for GDI regions. Built from rectangles, rounded rectangles,
// ellipses and polygons; combined by union, intersection, difference and
// symmetric difference. Copying or filling through a region costs only the
// region's pixels. Rectangles exclude their right and bottom edges.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer {

struct Span {
  int Y = 0;
  int X0 = 0;  // first pixel inside
  int X1 = 0;  // first pixel outside
  friend bool operator==(const Span&, const Span&) = default;
};

enum class PolyFillMode { Alternate, Winding };

class Region {
 public:
  using SpanList = std::vector<Span>;

  Region() = default;  // empty

  // Like GDI, the constructors accept inverted rectangles and boxes (Left >
  // Right or Top > Bottom) and normalise them; zero extent gives the empty
  // region.
  static Region FromRect(const Rect& r);
  // CreateRoundRectRgn: corner ellipse of ellipseW x ellipseH, limited to the
  // rectangle; a rectangle smaller than its corner ellipse gives an ellipse.
  static Region RoundRect(const Rect& r, int ellipseW, int ellipseH);
  // CreateEllipticRgn: the ellipse inscribed in the box.
  static Region Ellipse(const Rect& box);
  static Region Polygon(const std::vector<Point>& points, PolyFillMode mode = PolyFillMode::Winding);

  Region Union(const Region& other) const;
  Region Intersect(const Region& other) const;
  Region Subtract(const Region& other) const;
  Region Xor(const Region& other) const;
  Region Offset(int dx, int dy) const;
  // Intersect with a rectangle, cheaper than Intersect(FromRect(r)).
  Region Clip(const Rect& r) const;
  // The union of many regions in one pass (sort and merge), much cheaper than
  // uniting them one after another when there are many.
  static Region UnionAll(const std::vector<Region>& regions);

  bool IsEmpty() const { return spans_.empty(); }
  bool Contains(int x, int y) const;
  Rect BoundingBox() const;  // (0,0,0,0) when empty
  int64_t PixelCount() const;
  // Sorted by Y, then X0; spans of one row are disjoint and not touching.
  const std::vector<Span>& Spans() const { return spans_; }

  friend bool operator==(const Region&, const Region&) = default;

 private:
  static Region FromSpans(SpanList spans);  // spans already well-formed
  static Region TriangleSpans(Point a, Point b, Point c);

  std::vector<Span> spans_;
};

// Copies the pixels of src inside the region to the same positions of dst,
// clipped to both bitmaps.
void CopyThroughRegion(Bitmap32& dst, const Bitmap32& src, const Region& region);
// Sets the pixels inside the region, clipped to the bitmap.
void FillRegion(Bitmap32& dst, const Region& region, Pixel value);

}  // namespace glimmer
