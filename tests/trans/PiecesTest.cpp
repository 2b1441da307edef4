/*
 * Steps a slide, a fold and a zoom through hand-worked moves and compares the rectangles they
 * offer for copying. Init gives a piece its start, its change per step and its step count; Step
 * then updates the destination and source rectangles, and its result tells whether steps remain.
 * Slide and zoom rectangles are taken at the new position, a fold's at the position before its
 * move. Two tables hold slide and fold cases, and single tests cover zooms, rounding, used-up
 * pieces and division by zero.
 */
#include "trans/Pieces.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace glimmer {
namespace {

struct SlideCase {
  const char* name;
  int x0, y0;
  double dx, dy;
  // The offset moves the area's own content, not the picture's corner: the destination is the area
  // shifted by the rounded offset and clipped to the area, and the source is that rectangle
  // shifted back. RightDoor has offset 400 - 2 = 398, so its left edge is at 400 + 398 = 798 and
  // reads from 798 - 398 = 400.
  Rect area;
  int steps;  // steps made
  Rect dest, source;
};

class SlideStepTest : public ::testing::TestWithParam<SlideCase> {};

TEST_P(SlideStepTest, RectanglesAfterSteps) {
  const SlideCase& c = GetParam();
  Bitmap32 source(800, 600);
  TSlide s;
  s.Init(c.x0, c.y0, 1000, c.dx, c.dy, c.area.Left, c.area.Top, c.area.Right, c.area.Bottom, &source);
  for (int i = 0; i < c.steps; ++i) s.Step();
  EXPECT_EQ(s.DestRect(), c.dest);
  EXPECT_EQ(s.SourceRect(), c.source);
}

// In the tie cases the offset is -9.5, -8.5 and -7.5 after 1, 3 and 5 steps; these round to -10,
// -8 and -8, which leaves 0, 2 and 2 columns in sight.
INSTANTIATE_TEST_SUITE_P(
    Pieces, SlideStepTest,
    ::testing::Values(
        // The whole picture entering from the left, 4 pixels a step.
        SlideCase{"FromLeft1", -800, 0, 4, 0, {0, 0, 800, 600}, 1, {0, 0, 4, 600}, {796, 0, 800, 600}},
        SlideCase{"FromLeft100", -800, 0, 4, 0, {0, 0, 800, 600}, 100, {0, 0, 400, 600}, {400, 0, 800, 600}},
        SlideCase{"FromLeft200", -800, 0, 4, 0, {0, 0, 800, 600}, 200, {0, 0, 800, 600}, {0, 0, 800, 600}},
        // Entering from the right: X stays positive.
        SlideCase{"FromRight50", 800, 0, -4, 0, {0, 0, 800, 600}, 50, {600, 0, 800, 600}, {0, 0, 200, 600}},
        // From above and from below.
        SlideCase{"FromUp10", 0, -600, 0, 3, {0, 0, 800, 600}, 10, {0, 0, 800, 30}, {0, 570, 800, 600}},
        SlideCase{"FromBottom10", 0, 600, 0, -3, {0, 0, 800, 600}, 10, {0, 570, 800, 600}, {0, 0, 800, 30}},
        // Diagonal.
        SlideCase{"UpLeft50", -800, -600, 4, 3, {0, 0, 800, 600}, 50, {0, 0, 200, 150}, {600, 450, 800, 600}},
        // The right door: the left edge of its half appears at the right.
        SlideCase{"RightDoor", 400, 0, -2, 0, {400, 0, 800, 600}, 1, {798, 0, 800, 600}, {400, 0, 402, 600}},
        // A quarter area away from the origin.
        SlideCase{"LowerQuarter", 0, 300, 0, -1.5, {400, 300, 800, 600}, 2, {400, 597, 800, 600}, {400, 300, 800, 303}},
        // Wholly outside the area: nothing.
        SlideCase{"Outside", -1001, 0, 1, 0, {0, 0, 400, 600}, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // On the edge: empty, but not (0,0,0,0), so it is still published.
        SlideCase{"OnEdge", -801, 0, 1, 0, {0, 0, 800, 600}, 1, {0, 0, 0, 600}, {800, 0, 800, 600}},
        // Rounding ties go to the even integer.
        SlideCase{"TieDown", -10, 0, 0.5, 0, {0, 0, 10, 10}, 1, {0, 0, 0, 10}, {10, 0, 10, 10}},
        SlideCase{"TieUp", -10, 0, 0.5, 0, {0, 0, 10, 10}, 3, {0, 0, 2, 10}, {8, 0, 10, 10}},
        SlideCase{"TieDownAgain", -10, 0, 0.5, 0, {0, 0, 10, 10}, 5, {0, 0, 2, 10}, {8, 0, 10, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pieces, SlideInitTakesSizeFromSource) {
  Bitmap32 source(31, 17);
  TSlide s;
  s.Init(-5, 7, 9, 0.25, -1.5, 1, 2, 3, 4, &source);
  EXPECT_EQ(s.Width(), 31);
  EXPECT_EQ(s.Height(), 17);
  EXPECT_EQ(s.StepsLeft(), 9);
  EXPECT_EQ(s.X(), -5.0);
  EXPECT_EQ(s.Y(), 7.0);
  EXPECT_EQ(s.DX(), 0.25);
  EXPECT_EQ(s.DY(), -1.5);
  EXPECT_EQ(s.Area(), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(s.Source(), &source);
}

// A false result does not mean that nothing moved. The third step still takes the offset from -50
// to -25 and uncovers 75 columns, so a caller must use the rectangles even when the result is
// false.
TEST(Pieces, SlideStopsAfterItsStepsAndKeepsItsRectangles) {
  Bitmap32 source(100, 10);
  TSlide s;
  s.Init(-100, 0, 3, 25, 0, 0, 0, 100, 10, &source);
  EXPECT_TRUE(s.Step());
  EXPECT_TRUE(s.Step());
  EXPECT_FALSE(s.Step());  // the last step reports that none remain
  const Rect dest = s.DestRect(), src = s.SourceRect();
  EXPECT_EQ(dest, (Rect{0, 0, 75, 10}));
  EXPECT_FALSE(s.Step());
  EXPECT_EQ(s.DestRect(), dest);
  EXPECT_EQ(s.SourceRect(), src);
  EXPECT_EQ(s.X(), -25.0);  // no movement once used up
}

// Ten additions of 0.1 in double give 0.9999999999999999, and the comparison is exact. Working the
// offset out as start plus count times change could turn a rounding tie the other way.
TEST(Pieces, SlideOffsetIsAccumulatedByRepeatedAddition) {
  Bitmap32 source(10, 10);
  TSlide s;
  s.Init(0, 0, 10, 0.1, 0, 0, 0, 10, 10, &source);
  double expected = 0;
  for (int i = 0; i < 10; ++i) {
    s.Step();
    expected += 0.1;
  }
  EXPECT_EQ(s.X(), expected);  // not 10 * 0.1
}

TEST(Pieces, FoldUnfoldFromRightRevealsOneStripPerStep) {
  Bitmap32 source(800, 600);
  TFold f;
  // The negative width makes the strip reach left from x = 800. 800 / 4 = 200 strips tile the
  // picture, and the 201st step is the extra one at x = 0.
  f.Init(800, 0, -4, 600, 201, -4, 0, &source);
  for (int k = 1; k <= 200; ++k) {
    ASSERT_TRUE(f.Step());
    const int right = 800 - 4 * (k - 1);
    ASSERT_EQ(f.DestRect(), (Rect{right - 4, 0, right, 600})) << "step " << k;
    ASSERT_EQ(f.SourceRect(), f.DestRect());
  }
  // The last step lies on the left edge: visible, yet empty.
  EXPECT_FALSE(f.Step());
  EXPECT_EQ(f.DestRect(), (Rect{0, 0, 0, 600}));
  EXPECT_FALSE(f.Step());
  EXPECT_EQ(f.DestRect(), (Rect{0, 0, 0, 600}));
}

struct FoldCase {
  const char* name;
  int x, y, wd, ht;
  Rect expected;
};

class FoldStepTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldStepTest, FirstStepRectangle) {
  const FoldCase& c = GetParam();
  Bitmap32 source(8, 8);
  TFold f;
  f.Init(c.x, c.y, c.wd, c.ht, 2, 1, 1, &source);
  EXPECT_TRUE(f.Step());
  EXPECT_EQ(f.DestRect(), c.expected);
  EXPECT_EQ(f.SourceRect(), c.expected);
  EXPECT_EQ(f.X(), c.x + 1.0);  // moved after the strip was taken
  EXPECT_EQ(f.Y(), c.y + 1.0);
}

// A strip whose two edges both miss the range 0 to 8 on one axis becomes the zero rectangle, even
// when it spans the picture: StraddlingBothEdges runs from -1 to 9. An edge at exactly 8 still
// counts as inside and gives an empty strip that keeps its place.
INSTANTIATE_TEST_SUITE_P(
    Pieces, FoldStepTest,
    ::testing::Values(FoldCase{"Inside", 2, 3, 2, 4, {2, 3, 4, 7}},
                      FoldCase{"NegativeExtent", 6, 5, -3, -2, {3, 3, 6, 5}},
                      FoldCase{"ClippedLeftAndBottom", -3, 0, 10, 10, {0, 0, 7, 8}},
                      FoldCase{"ClippedRight", 5, 0, 10, 8, {5, 0, 8, 8}},
                      FoldCase{"WhollyLeft", -10, 0, 5, 8, {0, 0, 0, 0}},
                      FoldCase{"WhollyBelow", 0, 20, 8, -5, {0, 0, 0, 0}},
                      FoldCase{"StraddlingBothEdges", -1, 0, 10, 8, {0, 0, 0, 0}},
                      FoldCase{"CornerOnRightEdgePointingOut", 8, 0, 3, 8, {8, 0, 8, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pieces, FoldRoundsTiesToEven) {
  Bitmap32 source(100, 100);
  TFold f;
  f.Init(0, 0, 1, 100, 10, 2.5, 0, &source);
  f.Step();  // x 0 .. 1
  f.Step();  // x 2.5 .. 3.5
  EXPECT_EQ(f.DestRect(), (Rect{2, 0, 4, 100}));
  f.Step();  // x 5 .. 6
  f.Step();  // x 7.5 .. 8.5
  EXPECT_EQ(f.DestRect(), (Rect{8, 0, 8, 100}));
}

TEST(Pieces, ZoomFromLeftGrowsByFourAStep) {
  Bitmap32 source(800, 600);
  TZoom z;
  z.Init(0, 0, 0, 600, 200, 0, 0, 4, 0, 0, 0, 800, 600, &source);
  for (int k = 1; k <= 200; ++k) {
    ASSERT_EQ(z.Step(), k < 200);
    ASSERT_EQ(z.DestRect(), (Rect{0, 0, 4 * k, 600}));
    ASSERT_EQ(z.SourceRect(), (Rect{0, 0, 800, 600}));
  }
  EXPECT_FALSE(z.Step());
  EXPECT_EQ(z.DestRect(), (Rect{0, 0, 800, 600}));
}

// The width grows by the right edge's move less the left edge's, 2 - (-2) = 4, and the height by
// 3. Rounding both edges makes the first rectangle 4 rows high while Ht is 3.
TEST(Pieces, ZoomEdgesMoveIndependently) {
  Bitmap32 source(800, 600);
  TZoom z;
  // Zoom In at 800x600, n = 200: edges move 2 and 1.5 pixels outward.
  z.Init(400, 300, 0, 0, 200, -2, -1.5, 2, 1.5, 0, 0, 800, 600, &source);
  z.Step();
  EXPECT_EQ(z.DestRect(), (Rect{398, 298, 402, 302}));  // 298.5 and 301.5 round to even
  EXPECT_EQ(z.X(), 398.0);
  EXPECT_EQ(z.Wd(), 4.0);
  EXPECT_EQ(z.Ht(), 3.0);
  z.Step();
  EXPECT_EQ(z.DestRect(), (Rect{396, 297, 404, 303}));
}

TEST(Pieces, ZoomInWithOddWidthMayStopShortOfTheRightEdge) {
  Bitmap32 source(801, 600);
  TZoom z;
  // 100.125 is exact in binary, so four steps land exactly on the ties: 400 - 400.5 = -0.5, and a
  // width of 4 * 200.25 = 801 puts the right edge at 800.5.
  const double hx = (801.0L / 2) / 4;  // 100.125
  z.Init(400, 300, 0, 0, 4, -hx, -75, hx, 75, 0, 0, 801, 600, &source);
  // The step that returns false has also moved the edges, so the empty body still makes all four
  // steps.
  while (z.Step()) {
  }
  // X = -0.5 and X + Wd = 800.5 both round to even.
  EXPECT_EQ(z.DestRect(), (Rect{0, 0, 800, 600}));
}

TEST(Pieces, ZoomUsedUpKeepsItsRectangles) {
  Bitmap32 source(10, 10);
  TZoom z;
  z.Init(0, 0, 0, 0, 1, 0, 0, 10, 10, 0, 0, 10, 10, &source);
  EXPECT_FALSE(z.Step());
  EXPECT_EQ(z.DestRect(), (Rect{0, 0, 10, 10}));
  EXPECT_FALSE(z.Step());
  EXPECT_EQ(z.DestRect(), (Rect{0, 0, 10, 10}));
  EXPECT_EQ(z.StepsLeft(), 0);
}

// Counts of 0 and -3 both mean used up from the start: the rectangles keep their default value and
// the position stays where Init put it.
TEST(Pieces, PiecesWithoutStepsNeverMove) {
  Bitmap32 source(10, 10);
  TSlide s;
  s.Init(0, 0, 0, 1, 1, 0, 0, 10, 10, &source);
  TFold f;
  f.Init(0, 0, 1, 1, -3, 1, 1, &source);
  EXPECT_FALSE(s.Step());
  EXPECT_FALSE(f.Step());
  EXPECT_EQ(s.DestRect(), Rect{});
  EXPECT_EQ(f.DestRect(), Rect{});
  EXPECT_EQ(s.X(), 0.0);
  EXPECT_EQ(f.X(), 0.0);
}

TEST(Pieces, DivisionByZeroFails) {
  EXPECT_THROW(FDiv(800, 0), std::domain_error);
  EXPECT_THROW(IDiv(765, 0), std::domain_error);
  EXPECT_EQ(FDiv(800, 200), 4.0L);
  EXPECT_EQ(IDiv(-7, 2), -3);  // truncates toward zero
}

}  // namespace
}  // namespace glimmer
