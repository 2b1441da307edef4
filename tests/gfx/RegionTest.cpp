#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "gfx/Region.h"

namespace glimmer {
namespace {

// Sorted by row then X0; spans of one row disjoint, non-touching, non-empty.
::testing::AssertionResult WellFormed(const Region& r) {
  const auto& s = r.Spans();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i].X0 >= s[i].X1) return ::testing::AssertionFailure() << "empty span at " << i;
    if (i > 0) {
      if (s[i].Y < s[i - 1].Y) return ::testing::AssertionFailure() << "rows unsorted at " << i;
      if (s[i].Y == s[i - 1].Y && s[i].X0 <= s[i - 1].X1)
        return ::testing::AssertionFailure() << "spans touch or overlap at " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

// Checks the region against a per-pixel predicate over a window.
void ExpectPixels(const Region& r, const Rect& window, const std::function<bool(int, int)>& inside) {
  int64_t expected = 0;
  for (int y = window.Top; y < window.Bottom; ++y)
    for (int x = window.Left; x < window.Right; ++x) {
      bool want = inside(x, y);
      expected += want;
      ASSERT_EQ(r.Contains(x, y), want) << "at " << x << "," << y;
    }
  EXPECT_EQ(r.PixelCount(), expected) << "pixels outside the window";
}

// Horizontal and vertical mirror symmetry about the box centre.
void ExpectSymmetric(const Region& r, const Rect& box) {
  for (int y = box.Top; y < box.Bottom; ++y)
    for (int x = box.Left; x < box.Right; ++x) {
      int mx = box.Left + box.Right - 1 - x, my = box.Top + box.Bottom - 1 - y;
      ASSERT_EQ(r.Contains(x, y), r.Contains(mx, y)) << x << "," << y;
      ASSERT_EQ(r.Contains(x, y), r.Contains(x, my)) << x << "," << y;
    }
}

TEST(RegionShapeTest, RectangleExcludesRightAndBottomAndNormalises) {
  Region r = Region::FromRect(MakeRect(2, 3, 6, 5));
  EXPECT_TRUE(WellFormed(r));
  ExpectPixels(r, MakeRect(-2, -2, 10, 10), [](int x, int y) { return x >= 2 && x < 6 && y >= 3 && y < 5; });
  EXPECT_EQ(r.BoundingBox(), MakeRect(2, 3, 6, 5));
  EXPECT_EQ(Region::FromRect(MakeRect(6, 5, 2, 3)), r);
  EXPECT_TRUE(Region::FromRect(MakeRect(4, 1, 4, 9)).IsEmpty());
  EXPECT_TRUE(Region::FromRect(MakeRect(1, 4, 9, 4)).IsEmpty());
  EXPECT_TRUE(Region().IsEmpty());
  EXPECT_EQ(Region().BoundingBox(), Rect{});
}

struct EllipseCase {
  Rect box;
};
class RegionEllipseTest : public ::testing::TestWithParam<EllipseCase> {};

TEST_P(RegionEllipseTest, SymmetricConvexFillsItsBoxAndHasAnEllipsesArea) {
  const Rect box = GetParam().box;
  Region e = Region::Ellipse(box);
  EXPECT_TRUE(WellFormed(e));
  ExpectSymmetric(e, box);
  // Within the box; touches all four sides (the widest row and column).
  EXPECT_EQ(e.BoundingBox(), box);
  // One span per row, widths growing to the middle then shrinking.
  ASSERT_EQ(e.Spans().size(), static_cast<size_t>(box.Height()));
  for (size_t i = 1; i < e.Spans().size(); ++i) {
    int w0 = e.Spans()[i - 1].X1 - e.Spans()[i - 1].X0, w1 = e.Spans()[i].X1 - e.Spans()[i].X0;
    if (static_cast<int>(i) <= box.Height() / 2)
      EXPECT_GE(w1, w0);
    else
      EXPECT_LE(w1, w0);
  }
  double area = M_PI / 4 * box.Width() * box.Height();
  EXPECT_NEAR(static_cast<double>(e.PixelCount()), area, 2.0 * (box.Width() + box.Height()));
}

INSTANTIATE_TEST_SUITE_P(Boxes, RegionEllipseTest,
                         ::testing::Values(EllipseCase{MakeRect(0, 0, 100, 60)}, EllipseCase{MakeRect(-7, 3, 8, 14)},
                                           EllipseCase{MakeRect(10, 10, 11, 30)}, EllipseCase{MakeRect(0, 0, 3, 3)},
                                           EllipseCase{MakeRect(-500, -300, 1340, 860)},
                                           EllipseCase{MakeRect(5, 5, 6, 6)}));

TEST(RegionShapeTest, EllipseDegenerateAndInvertedBoxes) {
  EXPECT_TRUE(Region::Ellipse(MakeRect(5, 5, 5, 20)).IsEmpty());
  EXPECT_TRUE(Region::Ellipse(MakeRect(5, 5, 20, 5)).IsEmpty());
  EXPECT_EQ(Region::Ellipse(MakeRect(20, 30, 4, 2)), Region::Ellipse(MakeRect(4, 2, 20, 30)));
  // A pixel is inside when its centre is: exact for a 4 x 4 box.
  Region e = Region::Ellipse(MakeRect(0, 0, 4, 4));
  ExpectPixels(e, MakeRect(-1, -1, 5, 5), [](int x, int y) {
    double dx = x + 0.5 - 2, dy = y + 0.5 - 2;
    return dx * dx + dy * dy <= 4.0;
  });
}

TEST(RegionShapeTest, RoundRectCornersLimitsAndSpecialCases) {
  const Rect r = MakeRect(10, 20, 110, 80);
  // No corner ellipse: the rectangle.
  EXPECT_EQ(Region::RoundRect(r, 0, 30), Region::FromRect(r));
  EXPECT_EQ(Region::RoundRect(r, 30, 0), Region::FromRect(r));
  // A rectangle smaller than its corner ellipse becomes the inscribed ellipse.
  EXPECT_EQ(Region::RoundRect(r, 100, 60), Region::Ellipse(r));
  EXPECT_EQ(Region::RoundRect(r, 800, 600), Region::Ellipse(r));
  // Corner ellipse limited in one direction only.
  EXPECT_EQ(Region::RoundRect(r, 800, 20), Region::RoundRect(r, 100, 20));

  Region rr = Region::RoundRect(r, 20, 16);
  EXPECT_TRUE(WellFormed(rr));
  ExpectSymmetric(rr, r);
  EXPECT_EQ(rr.BoundingBox(), r);
  EXPECT_FALSE(rr.Contains(10, 20));   // corners cut
  EXPECT_FALSE(rr.Contains(109, 79));
  EXPECT_TRUE(rr.Contains(60, 20));    // straight top edge
  EXPECT_TRUE(rr.Contains(10, 50));    // straight left edge
  // The corners are the quarters of the corner ellipse.
  Region corner = Region::Ellipse(MakeRect(10, 20, 30, 36));
  for (int y = 20; y < 28; ++y)
    for (int x = 10; x < 20; ++x) EXPECT_EQ(rr.Contains(x, y), corner.Contains(x, y)) << x << "," << y;
  // Inside, the straight bands are complete.
  for (int y = 28; y < 72; ++y) EXPECT_TRUE(rr.Contains(10, y) && rr.Contains(109, y));
  EXPECT_TRUE(Region::RoundRect(MakeRect(3, 3, 3, 9), 4, 4).IsEmpty());
}

TEST(RegionShapeTest, PolygonRectangleAndTriangleSamplePixelCentres) {
  // An axis-aligned polygon is the rectangle, whichever the orientation.
  std::vector<Point> cw{{2, 3}, {7, 3}, {7, 8}, {2, 8}};
  std::vector<Point> ccw{{2, 3}, {2, 8}, {7, 8}, {7, 3}};
  EXPECT_EQ(Region::Polygon(cw), Region::FromRect(MakeRect(2, 3, 7, 8)));
  EXPECT_EQ(Region::Polygon(ccw), Region::FromRect(MakeRect(2, 3, 7, 8)));
  EXPECT_EQ(Region::Polygon(cw, PolyFillMode::Alternate), Region::FromRect(MakeRect(2, 3, 7, 8)));

  Region t = Region::Polygon({{0, 0}, {0, 10}, {10, 0}});
  EXPECT_TRUE(WellFormed(t));
  ExpectPixels(t, MakeRect(-2, -2, 12, 12), [](int x, int y) { return x >= 0 && y >= 0 && x + y < 9; });

  // Degenerate triangles are empty (a shape effect's frame 0).
  EXPECT_TRUE(Region::Polygon({{0, 0}, {0, 0}, {0, 0}}).IsEmpty());
  EXPECT_TRUE(Region::Polygon({{0, 0}, {400, 300}, {0, 0}}).IsEmpty());
  EXPECT_TRUE(Region::Polygon({{0, 5}, {9, 5}, {20, 5}}).IsEmpty());
  EXPECT_TRUE(Region::Polygon({{0, 5}, {9, 5}}).IsEmpty());

  // A triangle and its mirror image are mirror images, except for pixel
  // centres exactly on an edge (left edges include them, right ones do not).
  std::vector<Point> tri{{0, 0}, {37, 11}, {5, 29}};
  Region a = Region::Polygon(tri);
  Region b = Region::Polygon({{40, 0}, {3, 11}, {35, 29}});
  auto onEdge = [&](int x, int y) {
    for (size_t k = 0; k < 3; ++k) {
      const Point& p = tri[k];
      const Point& q = tri[(k + 1) % 3];
      int64_t cross = int64_t(2 * (q.X - p.X)) * (2 * y + 1 - 2 * p.Y) - int64_t(2 * (q.Y - p.Y)) * (2 * x + 1 - 2 * p.X);
      if (cross == 0) return true;
    }
    return false;
  };
  int ties = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      if (onEdge(x, y)) {
        ++ties;
        continue;
      }
      ASSERT_EQ(a.Contains(x, y), b.Contains(39 - x, y)) << x << "," << y;
    }
  EXPECT_LT(ties, 10);
}

// Deterministic pseudo-random shapes built in code.
struct Lcg {
  uint32_t s;
  int Next(int n) {
    s = s * 1664525u + 1013904223u;
    return static_cast<int>((s >> 8) % static_cast<uint32_t>(n));
  }
};

TEST(RegionShapeTest, TrianglesMatchTheGeneralPolygonScan) {
  // A repeated vertex takes the general scan; three points the triangle path.
  Lcg g{4242};
  for (int round = 0; round < 300; ++round) {
    Point a{g.Next(400) - 100, g.Next(300) - 100}, b{g.Next(400) - 100, g.Next(300) - 100};
    Point c{g.Next(400) - 100, g.Next(300) - 100};
    if (round % 7 == 0) c.Y = a.Y;  // flat top or bottom
    if (round % 11 == 0) c = Point{2 * b.X - a.X, 2 * b.Y - a.Y};  // collinear
    Region fast = Region::Polygon({a, b, c});
    ASSERT_TRUE(WellFormed(fast));
    ASSERT_EQ(fast, Region::Polygon({a, b, c, c})) << a << b << c;
    ASSERT_EQ(fast, Region::Polygon({c, b, a, a}, PolyFillMode::Alternate)) << a << b << c;
  }
}

// The rule itself, pixel by pixel: an edge from (x0, y0) down to (x1, y1)
// crosses row y (sampled at y + 0.5) when y0 <= y < y1, and counts for the
// pixels whose centre lies at or right of the crossing.
bool InsideByModel(const std::vector<Point>& p, int px, int y, PolyFillMode mode) {
  int winding = 0, crossings = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    Point a = p[i], b = p[(i + 1) % p.size()];
    int dir = 1;
    if (a.Y == b.Y) continue;
    if (a.Y > b.Y) std::swap(a, b), dir = -1;
    if (y < a.Y || y >= b.Y) continue;
    const int64_t dy = b.Y - a.Y;
    // px + 0.5 >= a.X + (y + 0.5 - a.Y) (b.X - a.X) / dy, times 2 dy.
    if ((2 * int64_t{px} + 1) * dy >= 2 * int64_t{a.X} * dy + (2 * int64_t{y} + 1 - 2 * a.Y) * (b.X - a.X)) {
      winding += dir;
      ++crossings;
    }
  }
  return mode == PolyFillMode::Winding ? winding != 0 : crossings % 2 != 0;
}

TEST(RegionShapeTest, PolygonsHoldExactlyThePixelsWhoseCentreIsInside) {
  Lcg g{77};
  for (int round = 0; round < 200; ++round) {
    const int corners = 3 + round % 6;  // triangles, the inline four and the heap
    std::vector<Point> poly;
    for (int k = 0; k < corners; ++k) poly.push_back(Point{g.Next(40) - 8, g.Next(30) - 6});
    for (PolyFillMode mode : {PolyFillMode::Winding, PolyFillMode::Alternate}) {
      if (corners == 3 && mode == PolyFillMode::Alternate) continue;  // the same as winding
      const Region r = Region::Polygon(poly, mode);
      ASSERT_TRUE(WellFormed(r));
      for (int y = -8; y < 26; ++y)
        for (int x = -10; x < 34; ++x)
          ASSERT_EQ(r.Contains(x, y), InsideByModel(poly, x, y, mode))
              << "round " << round << " pixel " << x << "," << y << " mode " << static_cast<int>(mode);
    }
  }
}

TEST(RegionShapeTest, PolygonWindingAndAlternateDifferOnOverlaps) {
  // Pentagram: its inner pentagon has winding number 2.
  std::vector<Point> star{{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
  Region winding = Region::Polygon(star, PolyFillMode::Winding);
  Region alternate = Region::Polygon(star, PolyFillMode::Alternate);
  EXPECT_TRUE(WellFormed(winding));
  EXPECT_TRUE(WellFormed(alternate));
  EXPECT_TRUE(winding.Contains(50, 50));
  EXPECT_FALSE(alternate.Contains(50, 50));
  EXPECT_TRUE(alternate.Contains(50, 10));  // a point of the star
  EXPECT_EQ(alternate.Subtract(winding), Region());
  // The same square traced twice: filled by winding, empty by parity.
  std::vector<Point> twice{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(Region::Polygon(twice, PolyFillMode::Winding), Region::FromRect(MakeRect(0, 0, 10, 10)));
  EXPECT_TRUE(Region::Polygon(twice, PolyFillMode::Alternate).IsEmpty());
}


Region RandomShapes(Lcg& g, int count) {
  Region r;
  for (int i = 0; i < count; ++i) {
    Rect box = MakeRect(g.Next(70) - 5, g.Next(70) - 5, g.Next(70) - 5, g.Next(70) - 5);
    Region piece;
    switch (g.Next(4)) {
      case 0: piece = Region::FromRect(box); break;
      case 1: piece = Region::Ellipse(box); break;
      case 2: piece = Region::RoundRect(box, g.Next(40), g.Next(40)); break;
      default:
        piece = Region::Polygon({{g.Next(70) - 5, g.Next(70) - 5}, {g.Next(70) - 5, g.Next(70) - 5},
                                 {g.Next(70) - 5, g.Next(70) - 5}});
    }
    r = g.Next(3) == 0 ? r.Xor(piece) : r.Union(piece);
  }
  return r;
}

TEST(RegionCombineTest, BooleanOperationsMatchPixelwiseLogic) {
  Lcg g{12345};
  const Rect window = MakeRect(-8, -8, 72, 72);
  for (int round = 0; round < 40; ++round) {
    Region a = RandomShapes(g, 1 + g.Next(5));
    Region b = RandomShapes(g, 1 + g.Next(5));
    ASSERT_TRUE(WellFormed(a));
    ASSERT_TRUE(WellFormed(b));
    struct Op {
      Region r;
      std::function<bool(bool, bool)> f;
    } ops[] = {{a.Union(b), [](bool p, bool q) { return p || q; }},
               {a.Intersect(b), [](bool p, bool q) { return p && q; }},
               {a.Subtract(b), [](bool p, bool q) { return p && !q; }},
               {a.Xor(b), [](bool p, bool q) { return p != q; }}};
    for (auto& op : ops) {
      ASSERT_TRUE(WellFormed(op.r));
      ExpectPixels(op.r, window, [&](int x, int y) { return op.f(a.Contains(x, y), b.Contains(x, y)); });
    }
    EXPECT_EQ(Region::UnionAll({a, b}), a.Union(b));
    Rect clip = MakeRect(g.Next(60), g.Next(60), g.Next(60), g.Next(60));
    EXPECT_EQ(a.Clip(clip), a.Intersect(Region::FromRect(clip)));
  }
}

TEST(RegionCombineTest, UnionAllOfManyEqualsSequentialUnion) {
  Lcg g{7};
  std::vector<Region> parts;
  Region sequential;
  for (int i = 0; i < 60; ++i) {
    int x = g.Next(200) - 20, y = g.Next(200) - 20;
    parts.push_back(Region::Ellipse(MakeRect(x, y, x + 1 + g.Next(40), y + 1 + g.Next(40))));
    sequential = sequential.Union(parts.back());
  }
  Region all = Region::UnionAll(parts);
  EXPECT_TRUE(WellFormed(all));
  EXPECT_EQ(all, sequential);
  EXPECT_TRUE(Region::UnionAll({}).IsEmpty());
  // Rows far apart take the sorting path.
  Region far1 = Region::FromRect(MakeRect(0, 0, 5, 1)), far2 = Region::FromRect(MakeRect(3, 900000, 9, 900001));
  Region far3 = Region::FromRect(MakeRect(4, 0, 8, 1));
  EXPECT_EQ(Region::UnionAll({far2, far1, far3}), far1.Union(far2).Union(far3));
}

TEST(RegionCombineTest, XorWithPictureKeepsOutsideOfShape) {
  Region picture = Region::FromRect(SizeRect(80, 60));
  Region e = Region::Ellipse(MakeRect(20, 10, 60, 50));
  Region outside = e.Xor(picture);
  EXPECT_EQ(outside, picture.Subtract(e));
  EXPECT_EQ(outside.PixelCount(), 80 * 60 - e.PixelCount());
  // Inverted boxes are normalised, empty ones leave the whole picture.
  EXPECT_EQ(Region::RoundRect(MakeRect(44, 34, 36, 26), 80, 60).Xor(picture),
            picture.Subtract(Region::RoundRect(MakeRect(36, 26, 44, 34), 80, 60)));
  EXPECT_EQ(Region::RoundRect(MakeRect(40, 30, 40, 30), 80, 60).Xor(picture), picture);
}

TEST(RegionCombineTest, OffsetBoundingBoxAndCount) {
  Region r = Region::FromRect(MakeRect(0, 0, 4, 2)).Union(Region::FromRect(MakeRect(10, 5, 12, 9)));
  EXPECT_EQ(r.BoundingBox(), MakeRect(0, 0, 12, 9));
  EXPECT_EQ(r.PixelCount(), 8 + 8);
  Region o = r.Offset(-3, 7);
  EXPECT_EQ(o.BoundingBox(), MakeRect(-3, 7, 9, 16));
  EXPECT_EQ(o.PixelCount(), r.PixelCount());
  EXPECT_TRUE(o.Contains(-3, 7));
  EXPECT_FALSE(o.Contains(0, 0));
  // Touching rectangles merge into one span per row.
  Region merged = Region::FromRect(MakeRect(0, 0, 5, 3)).Union(Region::FromRect(MakeRect(5, 0, 9, 3)));
  EXPECT_EQ(merged, Region::FromRect(MakeRect(0, 0, 9, 3)));
}

TEST(RegionDrawTest, CopyThroughRegionTouchesOnlyRegionPixelsAndClips) {
  Bitmap32 src(30, 20), dst(25, 25);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) src.Set(x, y, 0xFF000000u | static_cast<Pixel>(y * 100 + x));
  dst.Clear(0x12345678u);
  Region r = Region::Ellipse(MakeRect(-10, -6, 40, 30)).Subtract(Region::FromRect(MakeRect(5, 5, 8, 8)));
  CopyThroughRegion(dst, src, r);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 25; ++x) {
      bool copied = r.Contains(x, y) && y < 20;
      ASSERT_EQ(dst.At(x, y), copied ? src.At(x, y) : 0x12345678u) << x << "," << y;
    }
}

TEST(RegionDrawTest, FillRegionClipsToBitmap) {
  Bitmap32 b(10, 8);
  Region r = Region::Polygon({{-5, -5}, {20, 4}, {-5, 12}});
  FillRegion(b, r, 0xFFABCDEFu);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(b.At(x, y), r.Contains(x, y) ? 0xFFABCDEFu : 0u);
  Bitmap32 empty;
  FillRegion(empty, r, 1);  // nothing to do, no crash
  CopyThroughRegion(empty, b, r);
}

}  // namespace
}  // namespace glimmer
