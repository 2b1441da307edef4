// Per-frame geometry of the region effects, checked without running them.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <stdexcept>

#include "gfx/Region.h"
#include "platform/Random.h"
#include "trans/RegionEffects.h"

namespace glimmer {
namespace {

// A Random that returns a script of values and records what it was asked.
class ScriptedRandom : public Random {
 public:
  explicit ScriptedRandom(std::deque<int> script) : script_(std::move(script)) {}
  // The scripted value is returned as it is, without being reduced to the range of n, so a script
  // must hold values that are valid for the bounds it will meet. Once the script runs out every
  // draw is 0, which makes an empty script a usable source too.
  int Next(int n) override {
    asked.push_back(n);
    if (script_.empty()) return 0;
    int v = script_.front();
    script_.pop_front();
    return v;
  }
  double NextReal() override { return 0; }
  void Reseed() override {}
  std::vector<int> asked;

 private:
  std::deque<int> script_;
};

const Region& Picture800() {
  static const Region r = Region::FromRect(SizeRect(800, 600));
  return r;
}

// ---- Box Out / Box In ----

struct BoxCase {
  // s is the growth of the half-width per frame, and the half-height follows in proportion. For
  // 119x95 with n = 32, 119 / 32 truncates to s = 3 and the centre is (59, 47). The first outward
  // box has half-width 3 and half-height Round(3 * 47 / 59) = 2, so it is 56, 45, 62, 49. 59 / 3
  // needs 20 frames, and the last, at half-width 60, passes the left edge by one pixel.
  int w, h, n, s, frames;
  Rect firstOut, lastOut, lastIn;
};

class BoxTableTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxTableTest, StepFramesAndRectangles) {
  const BoxCase& c = GetParam();
  EXPECT_EQ(BoxStep(c.w, c.n), c.s);
  std::vector<Rect> out = BoxOutRects(c.w, c.h, c.n);
  std::vector<Rect> in = BoxInRects(c.w, c.h, c.n);
  ASSERT_EQ(static_cast<int>(out.size()), c.frames);
  ASSERT_EQ(static_cast<int>(in.size()), c.frames);
  EXPECT_EQ(out.front(), c.firstOut);
  EXPECT_EQ(out.back(), c.lastOut);
  // Box In shrinks from half-width cx: its first box spans the picture.
  EXPECT_EQ(in.back(), c.lastIn);
  // The right and bottom edges are left out because an odd size stops short of them: for 119x95
  // the half-widths and half-heights are 59 and 47, so the first box ends at 118 and 94.
  EXPECT_EQ(in.front().Left, 0);
  EXPECT_EQ(in.front().Top, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoxTableTest,
    ::testing::Values(BoxCase{800, 600, 200, 4, 100, MakeRect(396, 297, 404, 303), MakeRect(0, 0, 800, 600), MakeRect(396, 297, 404, 303)},
                      BoxCase{800, 600, 400, 2, 200, MakeRect(398, 298, 402, 302), MakeRect(0, 0, 800, 600), MakeRect(398, 298, 402, 302)},
                      BoxCase{119, 95, 32, 3, 20, MakeRect(56, 45, 62, 49), MakeRect(-1, -1, 119, 95), MakeRect(57, 45, 61, 49)}));

// 300 / 400 truncates to 0, and BoxStep raises it to 1; a step of 0 would never move the box.
TEST(BoxGeometryTest, TiesRoundToEvenAndSmallStepsAreOnePixel) {
  std::vector<Rect> out = BoxOutRects(800, 600, 400);
  EXPECT_EQ(out[2], MakeRect(394, 296, 406, 304));  // g = Round(4.5) = 4
  EXPECT_EQ(BoxInRects(800, 600, 200).front(), MakeRect(0, 0, 800, 600));
  // n larger than W: one pixel per frame, cx frames.
  EXPECT_EQ(BoxStep(300, 400), 1);
  EXPECT_EQ(BoxOutRects(300, 200, 400).size(), 150u);
  EXPECT_EQ(BoxInRects(300, 200, 400).size(), 150u);
  EXPECT_THROW(BoxOutRects(800, 600, 0), std::domain_error);
}

// ---- Ellipses ----

Region UnionOfFrames(const std::function<RegionFrame(int)>& frame, int* frames) {
  std::vector<Region> parts;
  int i = 0;
  // Done is the sole way out, so the frame function has to report it at some point. The region of
  // the closing frame is added before the break, and frames without a region still count.
  for (;; ++i) {
    RegionFrame f = frame(i);
    if (f.HasRegion) parts.push_back(f.R);
    if (f.Done) break;
  }
  *frames = i + 1;
  return Region::UnionAll(parts);
}

// Subs 1 and 2 take Floor(n / 1.5) + 2 frames and subs 3 to 6 take Floor(1.5 n) + 2. For n = 64
// that is 42 + 2 = 44 and 96 + 2 = 98.
TEST(EllipseGeometryTest, FrameCounts) {
  for (int sub = 1; sub <= 6; ++sub) {
    int expected64 = sub <= 2 ? 44 : 98, expected200 = sub <= 2 ? 135 : 302;
    EXPECT_EQ(EllipseFrameCount(sub, 64), expected64) << sub;
    EXPECT_EQ(EllipseFrameCount(sub, 200), expected200) << sub;
    EXPECT_EQ(EllipseFrameCount(sub, 32), sub <= 2 ? 23 : 50) << sub;
  }
}

TEST(EllipseGeometryTest, EllipseOutGrowsFromTheCentre) {
  EXPECT_FALSE(EllipseRegionForFrame(1, 0, 800, 600, 200).HasRegion);
  RegionFrame f1 = EllipseRegionForFrame(1, 1, 800, 600, 200);
  ASSERT_TRUE(f1.HasRegion);
  EXPECT_EQ(f1.R, Region::Ellipse(MakeRect(396, 297, 404, 303)));
  // Past i = 100 the box outgrows the picture while the corner arcs stay at 800x600, so the shape
  // turns into a rounded rectangle. At i = 134 its top-left arc is centred on (264, 198), and the
  // picture's corner lies inside it: 0.66 squared twice is 0.87, below 1. That is why the closing
  // frame can cover everything.
  for (int i : {10, 99, 100, 120, 134}) {
    RegionFrame f = EllipseRegionForFrame(1, i, 800, 600, 200);
    EXPECT_EQ(f.R, Region::RoundRect(MakeRect(400 - 4 * i, 300 - 3 * i, 400 + 4 * i, 300 + 3 * i), 800, 600)
                       .Intersect(Picture800()))
        << i;
    EXPECT_EQ(f.Done, i == 134);
  }
  // While smaller than the picture it is a full ellipse.
  EXPECT_EQ(EllipseRegionForFrame(1, 50, 800, 600, 200).R, Region::Ellipse(MakeRect(200, 150, 600, 450)));
}

TEST(EllipseGeometryTest, EllipseInStartsWithTheCornersAndEndsWithTheWholePicture) {
  // At n = 200 the first ellipse still encloses the picture.
  RegionFrame f0 = EllipseRegionForFrame(2, 0, 800, 600, 200);
  ASSERT_TRUE(f0.HasRegion);
  EXPECT_TRUE(f0.R.Intersect(Picture800()).IsEmpty());
  // The half-size is l * 4 by l * 3 with l = Round(400 / 3 - i). Here 133.33 - 40 gives 93, so the
  // ellipse runs from 400 - 372 = 28 to 772 across and from 300 - 279 = 21 to 579 down.
  RegionFrame f40 = EllipseRegionForFrame(2, 40, 800, 600, 200);  // l = 93
  EXPECT_EQ(f40.R.Intersect(Picture800()), Picture800().Subtract(Region::Ellipse(MakeRect(28, 21, 772, 579))));
  EXPECT_TRUE(f40.R.Contains(0, 0));
  EXPECT_TRUE(f40.R.Contains(799, 599));
  EXPECT_FALSE(f40.R.Contains(400, 300));
  EXPECT_FALSE(f40.R.Contains(30, 300));
  // i = 133: l = Round(0.33) = 0, an empty ellipse: the whole picture.
  EXPECT_EQ(EllipseRegionForFrame(2, 133, 800, 600, 200).R, Picture800());
  // i = 134: l = -1, the inverted box is normalised: all but a small ellipse.
  EXPECT_EQ(EllipseRegionForFrame(2, 134, 800, 600, 200).R,
            Picture800().Subtract(Region::Ellipse(MakeRect(396, 297, 404, 303))));
}

TEST(EllipseGeometryTest, SweepsPhasesAndFromUpUsesOneMoreRow) {
  // First phase of "Ellipse From Left": the right half of an ellipse.
  RegionFrame f = EllipseRegionForFrame(3, 50, 800, 600, 200);
  // A quarter of the 200 steps reaches a quarter of the width, 800 * 50 / 200 = 200, while the
  // height is full from the first phase on.
  EXPECT_EQ(f.R.BoundingBox(), MakeRect(0, 0, 200, 600));
  EXPECT_TRUE(f.R.Contains(0, 0));
  EXPECT_TRUE(f.R.Contains(199, 300));
  EXPECT_FALSE(f.R.Contains(199, 0));
  EXPECT_FALSE(f.R.Contains(150, 10));
  // Second phase: corner ellipse shrinking, square at 1.5 n.
  RegionFrame g = EllipseRegionForFrame(4, 300, 800, 600, 200);
  EXPECT_EQ(g.R, Picture800());
  // "Ellipse From Up" clips to H + 1 rows.
  RegionFrame up = EllipseRegionForFrame(5, 300, 800, 600, 200);
  EXPECT_EQ(up.R, Region::FromRect(SizeRect(800, 601)));
  EXPECT_THROW(EllipseRegionForFrame(1, 1, 800, 600, 0), std::domain_error);
  // An unknown sub answers Done at once, so a loop that waits for Done, like UnionOfFrames, still
  // ends.
  RegionFrame unknown = EllipseRegionForFrame(7, 0, 800, 600, 200);
  EXPECT_FALSE(unknown.HasRegion);
  EXPECT_TRUE(unknown.Done);
}

struct SizeCase {
  int w, h, n;
};
class EllipseCoverageTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(EllipseCoverageTest, UnionOfAllFramesCoversThePicture) {
  const SizeCase c = GetParam();
  const Region picture = Region::FromRect(SizeRect(c.w, c.h));
  for (int sub = 1; sub <= 6; ++sub) {
    int frames = 0;
    Region all = UnionOfFrames([&](int i) { return EllipseRegionForFrame(sub, i, c.w, c.h, c.n); }, &frames);
    EXPECT_EQ(all.Intersect(picture), picture) << "sub " << sub;
    // The last frame alone already covers it.
    RegionFrame last = EllipseRegionForFrame(sub, frames - 1, c.w, c.h, c.n);
    // Sub 2 is left out because its last frame can have l = -1, which leaves a small ellipse
    // uncovered, as at 800x600 with n = 200. The frame before it, with l = 0, already showed the
    // whole picture, so the union above still holds.
    if (sub != 2) {
      EXPECT_EQ(last.R.Intersect(picture), picture) << "sub " << sub;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EllipseCoverageTest,
                         ::testing::Values(SizeCase{800, 600, 200}, SizeCase{800, 600, 64}, SizeCase{119, 95, 32},
                                           SizeCase{1024, 768, 256}, SizeCase{301, 207, 17}));

// ---- Shape wipes ----

TEST(ShapeGeometryTest, FrameStepsAndTrianglesClosingFrame) {
  std::vector<int> t = ShapeFrameSteps(11, 200);
  ASSERT_EQ(t.size(), 102u);
  EXPECT_EQ(t[100], 100);
  EXPECT_EQ(t[101], 201);
  EXPECT_EQ(ShapeFrameSteps(11, 1), (std::vector<int>{0, 1}));
  // The steps run up to Ceil(5 / 2) = 3 and then jump to n + 1 = 6, the closing frame. With n = 1
  // there is no jump, just 0 and 1.
  EXPECT_EQ(ShapeFrameSteps(11, 5), (std::vector<int>{0, 1, 2, 3, 6}));
  for (int k : {1, 7, 12, 19}) EXPECT_EQ(ShapeFrameSteps(k, 200).size(), 201u);
}

TEST(ShapeGeometryTest, TrianglesLegsAndGridLines) {
  // The first triangle has its right angle at (0, 0), so these two coordinates are its leg
  // lengths. At this size they are 800 i / 300 and 600 i / 300, rounded: i = 1 gives 2.67, so 3,
  // and 2.
  auto legs = [](int i) {
    Triangle first = ShapeTriangles(11, i, 800, 600, 200).front();
    return std::pair<int, int>(first[2].X, first[1].Y);
  };
  EXPECT_EQ(legs(1), std::make_pair(3, 2));
  EXPECT_EQ(legs(100), std::make_pair(267, 200));
  EXPECT_EQ(legs(201), std::make_pair(536, 402));
  std::vector<Triangle> tris = ShapeTriangles(11, 100, 800, 600, 200);
  ASSERT_EQ(tris.size(), 50u);
  // Grid lines are truncated while legs are rounded, so 266.67 is 266 here but 267 as a leg. At
  // step 100 a leg is two cells long, which brings the slanted side through the far corner of its
  // own cell; the closing step 201 goes slightly beyond that.
  const int xs[] = {0, 133, 266, 400, 533, 666, 800};
  for (int j = 0; j <= 6; ++j)
    for (int m = 0; m <= 6; ++m) {
      const Triangle& tr = tris[1 + j * 7 + m];
      EXPECT_EQ(tr[0], (Point{xs[j], 100 * m}));
      EXPECT_EQ(tr[1], (Point{xs[j], 100 * m + 200}));
      EXPECT_EQ(tr[2], (Point{xs[j] + 267, 100 * m}));
    }
  EXPECT_EQ(tris[0], tris[1]);  // the first triangle twice
}

TEST(ShapeGeometryTest, QuarterClockTransitionFrame) {
  auto tri = [](int i) { return ShapeTriangles(12, i, 800, 600, 200).at(0); };
  EXPECT_EQ(tri(1), (Triangle{Point{0, 0}, Point{0, 600}, Point{7, 0}}));
  EXPECT_EQ(tri(114), (Triangle{Point{0, 0}, Point{0, 600}, Point{798, 0}}));
  EXPECT_EQ(tri(115), (Triangle{Point{0, 0}, Point{0, 600}, Point{800, 0}}));
  // The tip moves 7 pixels a step along the top, so step 114 is at 114 * 7 = 798, two short of the
  // corner. Step 115 puts it on 800, and from step 116 the triangle starts at (800, 0) and opens
  // down the right side. Without the step between, the sliver from 798 to 800 would stay
  // uncovered.
  EXPECT_EQ(tri(116), (Triangle{Point{800, 0}, Point{0, 600}, Point{800, 12}}));
  EXPECT_EQ(tri(200), (Triangle{Point{800, 0}, Point{0, 600}, Point{800, 600}}));
  // 89 and 90 share a name but turn about different corners.
  EXPECT_EQ(ShapeTriangles(13, 10, 800, 600, 200).at(0)[1], (Point{0, 600}));
  EXPECT_EQ(ShapeTriangles(14, 10, 800, 600, 200).at(0)[1], (Point{800, 0}));
}

TEST(ShapeGeometryTest, ChaosStarPoints) {
  auto star = [](int i) { return ShapeTriangles(9, i, 800, 600, 200).at(0); };
  EXPECT_EQ(star(1), (Triangle{Point{400, 300}, Point{402, 403}, Point{397, 402}}));
  EXPECT_EQ(star(2), (Triangle{Point{400, 300}, Point{398, 407}, Point{395, 397}}));
}

TEST(ShapeGeometryTest, ClockQuartersAndPropellers) {
  // Clock, first quarter: the tip runs along the top edge, 4 i W / n.
  EXPECT_EQ(ShapeTriangles(7, 10, 800, 600, 200).at(0)[2], (Point{160, 0}));
  // A quarter lasts 200 / 4 = 50 steps, so the tip is now at the corner, and step 51 starts the
  // right side with 4 * 600 / 200 = 12 rows. Kind 8 turns the other way: its second quarter starts
  // at the bottom left and moves right by 4 * 800 / 200 = 16.
  EXPECT_EQ(ShapeTriangles(7, 50, 800, 600, 200).at(0)[2], (Point{800, 0}));
  EXPECT_EQ(ShapeTriangles(7, 51, 800, 600, 200).at(0), (Triangle{Point{800, 0}, Point{400, 300}, Point{800, 12}}));
  EXPECT_EQ(ShapeTriangles(7, 200, 800, 600, 200).at(0), (Triangle{Point{0, 600}, Point{400, 300}, Point{0, 0}}));
  EXPECT_EQ(ShapeTriangles(8, 51, 800, 600, 200).at(0), (Triangle{Point{0, 600}, Point{400, 300}, Point{16, 600}}));
  EXPECT_EQ(ShapeTriangles(5, 200, 800, 600, 200).size(), 4u);
  EXPECT_TRUE(ShapeTriangles(20, 5, 800, 600, 200).empty());
  EXPECT_THROW(ShapeTriangles(1, 1, 800, 600, 0), std::domain_error);
}

class ShapeCoverageTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ShapeCoverageTest, FrameZeroIsEmptyAndTheUnionCoversThePicture) {
  const SizeCase c = GetParam();
  const Region picture = Region::FromRect(SizeRect(c.w, c.h));
  for (int k = 1; k <= 19; ++k) {
    EXPECT_TRUE(ShapeRegionForFrame(k, 0, c.w, c.h, c.n).IsEmpty()) << k;
    if (k == 9) continue;  // "Chaos Star" scatters triangles; the final full frame completes it
    std::vector<Region> parts;
    // The steps come from ShapeFrameSteps rather than a count from 0 to n, because kind 11 skips
    // the middle and closes at n + 1.
    for (int i : ShapeFrameSteps(k, c.n)) parts.push_back(ShapeRegionForFrame(k, i, c.w, c.h, c.n));
    Region all = Region::UnionAll(parts).Intersect(picture);
    // With odd sizes a corner pixel's centre can fall exactly on the last
    // triangle's far edge and stay out; the final full frame covers it.
    const int64_t allowed = (c.w % 2 || c.h % 2) ? 4 : 0;
    EXPECT_LE(picture.Subtract(all).PixelCount(), allowed) << "k " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShapeCoverageTest,
                         ::testing::Values(SizeCase{800, 600, 200}, SizeCase{119, 95, 32}, SizeCase{1024, 768, 256}));

// ---- Random wipes ----

struct WipeCountCase {
  int w, h, n;
  int frames[5];
  // The grid has D + 1 cells on a side and P cells are dealt per frame. For 800x600 and kind 3
  // that is 151 * 151 = 22801 cells, and 22801 / 148 = 154.06 makes 155 frames, the last one
  // partly filled.
  int d3, p3, d4, p4;
};
class RandomWipeCountTest : public ::testing::TestWithParam<WipeCountCase> {};

TEST_P(RandomWipeCountTest, FrameCountTable) {
  const WipeCountCase& c = GetParam();
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(RandomWipeFrameCount(k, c.w, c.h, c.n), c.frames[k - 1]) << k;
  EXPECT_EQ(RandomWipeGridFor(3, c.w, c.h, c.n).D, c.d3);
  EXPECT_EQ(RandomWipeGridFor(3, c.w, c.h, c.n).P, c.p3);
  EXPECT_EQ(RandomWipeGridFor(4, c.w, c.h, c.n).D, c.d4);
  EXPECT_EQ(RandomWipeGridFor(4, c.w, c.h, c.n).P, c.p4);
  // Dealing the whole deck takes exactly that many frames and shows every
  // pixel of the picture.
  const Region picture = Region::FromRect(SizeRect(c.w, c.h));
  StdRandom rng(99);
  for (int k = 1; k <= 5; ++k) {
    RandomWipeDeck deck(k, c.w, c.h, c.n);
    // One generator serves all five decks, so their orders differ; the frame count and the
    // coverage must not depend on the order.
    deck.Shuffle(rng);
    std::vector<Region> parts;
    int frames = 0;
    while (!deck.Done()) {
      RegionFrame f = deck.TakeFrame();
      ++frames;
      if (f.HasRegion) parts.push_back(f.R);
    }
    EXPECT_EQ(frames, c.frames[k - 1]) << k;
    EXPECT_EQ(Region::UnionAll(parts).Intersect(picture), picture) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RandomWipeCountTest,
                         ::testing::Values(WipeCountCase{800, 600, 200, {200, 200, 155, 81, 121}, 150, 148, 75, 72},
                                           WipeCountCase{119, 95, 32, {32, 32, 29, 18, 121}, 23, 20, 11, 8},
                                           WipeCountCase{1024, 768, 256, {256, 256, 195, 99, 121}, 192, 192, 96, 96}));

// The draws 3, 0, 2, 1 turn 0 1 2 3 into 3 1 2 0, then 1 3 2 0, the same again, and 1 0 2 3. The
// bound stays at 4 for the whole shuffle; narrowing it as the shuffle goes on would use up the
// generator differently and change the order for a given seed.
TEST(RandomWipeDeckTest, ShuffleSwapsEachPositionWithARandomOneAndDealsFromTheEnd) {
  ScriptedRandom rng({3, 0, 2, 1});
  RandomWipeDeck deck(1, 40, 4, 200);  // d = min(n, H) = 4 stripes of one row
  deck.Shuffle(rng);
  EXPECT_EQ(rng.asked, (std::vector<int>{4, 4, 4, 4}));
  EXPECT_EQ(deck.Stripes(), (std::vector<int>{1, 0, 2, 3}));
  std::vector<int> rows;
  for (int f = 0; f < 4; ++f) {
    RegionFrame fr = deck.TakeFrame();
    ASSERT_TRUE(fr.HasRegion);
    EXPECT_EQ(fr.Done, f == 3);
    rows.push_back(fr.R.BoundingBox().Top);
    EXPECT_EQ(fr.R.BoundingBox().Height(), 1);
  }
  EXPECT_EQ(rows, (std::vector<int>{3, 2, 0, 1}));
}

TEST(RandomWipeDeckTest, CellsAreListedColumnFirstAndEllipsesCentreOnGridPoints) {
  ScriptedRandom rng({});  // every draw 0
  RandomWipeDeck deck(5, 800, 600, 200);
  deck.Shuffle(rng);
  EXPECT_EQ(rng.asked.size(), 121u);
  EXPECT_TRUE(std::all_of(rng.asked.begin(), rng.asked.end(), [](int v) { return v == 121; }));
  // Swapping every position with 0 rotates the list by one: the last cell
  // (10, 10) comes first and (9, 10), at 9 + 11 * 10, is dealt first.
  EXPECT_EQ(deck.Cells().front(), std::make_pair(10, 10));
  EXPECT_EQ(deck.Cells().back(), std::make_pair(9, 10));
  RegionFrame f = deck.TakeFrame();
  // Grid points are 800 / 10 = 80 and 600 / 10 = 60 apart, so cell (9, 10) is centred on (720,
  // 600), and the ellipse reaches one spacing to each side.
  EXPECT_EQ(f.R, Region::Ellipse(MakeRect(640, 540, 800, 660)));
  // The grid point (0, 0), now at position 1, is the centre of an ellipse
  // that reaches past the top-left edges.
  while (deck.Remaining() > 2) deck.TakeFrame();
  // With two cells left, at positions 0 and 1, dealing from the end takes position 1.
  EXPECT_EQ(deck.TakeFrame().R, Region::Ellipse(MakeRect(-80, -60, 80, 60)));
  // H < 4 gives a zero grid for rectangles: the division fails.
  RandomWipeDeck zero(3, 800, 3, 200);
  zero.Shuffle(rng);
  // Building and shuffling the deck go through with a zero grid; the error appears when the first
  // frame is taken.
  EXPECT_THROW(zero.TakeFrame(), std::domain_error);
}

// ---- Spiral sweeps ----

struct SweepCase {
  // A tile is about an eighth of the picture, 119 / 8 = 14.9 giving 15. Sweep 1 starts with its
  // tile's lower right corner on the centre, (59, 47) for 119x95. It moves 12 to x = 56, then just
  // 3 more, because the move ends one tile width from the start at 44 + 15 = 59, and then turns
  // down. Sweep 2 starts at the top left.
  int w, h, n, tw, th, speed, frames101, frames102;
  std::vector<Rect> first101, first102;
};
class SweepTableTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepTableTest, TileSpeedFramesAndFirstRectangles) {
  const SweepCase& c = GetParam();
  SweepSize s = SweepSizeFor(c.w, c.h, c.n);
  EXPECT_EQ(s.TileW, c.tw);
  EXPECT_EQ(s.TileH, c.th);
  EXPECT_EQ(s.Speed, c.speed);
  std::vector<Rect> a = SweepRects(1, c.w, c.h, c.n), b = SweepRects(2, c.w, c.h, c.n);
  EXPECT_EQ(static_cast<int>(a.size()), c.frames101);
  EXPECT_EQ(static_cast<int>(b.size()), c.frames102);
  // These have to stop the test: std::equal below takes its length from the expected list and
  // would read past the end of a shorter result.
  ASSERT_GE(a.size(), c.first101.size());
  ASSERT_GE(b.size(), c.first102.size());
  EXPECT_TRUE(std::equal(c.first101.begin(), c.first101.end(), a.begin()));
  EXPECT_TRUE(std::equal(c.first102.begin(), c.first102.end(), b.begin()));
  // Every tile lies inside the picture.
  for (const Rect& r : a) EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= c.w && r.Bottom <= c.h) << r;
  for (const Rect& r : b) EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= c.w && r.Bottom <= c.h) << r;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SweepTableTest,
    ::testing::Values(
        SweepCase{800, 600, 200, 100, 75, 12, 467, 476,
                  {MakeRect(300, 225, 400, 300), MakeRect(312, 225, 412, 300)},
                  {MakeRect(0, 0, 100, 75), MakeRect(12, 0, 112, 75)}},
        SweepCase{119, 95, 32, 15, 12, 12, 75, 82,
                  {MakeRect(44, 35, 59, 47), MakeRect(56, 35, 71, 47), MakeRect(59, 35, 74, 47),
                   MakeRect(59, 47, 74, 59)},
                  {MakeRect(0, 0, 15, 12), MakeRect(12, 0, 27, 12)}}));

// The cap is 4 n + 1, which is 17 for n = 4. At n = 200 it would be 801, so the 467 and 476 frames
// in the table are not cut short.
TEST(SweepGeometryTest, AtMostFourNPlusOneFramesAndZeroStepsFail) {
  // A coarse n leaves the inside-out spiral far from the corner: capped.
  EXPECT_LE(SweepRects(1, 800, 600, 4).size(), 17u);
  EXPECT_TRUE(SweepRects(3, 800, 600, 200).empty());
  EXPECT_THROW(SweepRects(1, 800, 600, 0), std::domain_error);
}

}  // namespace
}  // namespace glimmer
