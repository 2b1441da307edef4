// The photo looks of a slide: the blurred fill behind a fitted picture and
// the pan-and-zoom path with its cropped drawing and its frame rate.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/RowBands.h"

#include "slides/FillBehind.h"
#include "slides/PanZoom.h"
#include "slides/SlideComposition.h"

namespace glimmer {
namespace {

int Brightness(Pixel p) { return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)); }

// A portrait picture: a bright red top half, a bright green bottom half.
Bitmap32 Portrait() {
  Bitmap32 b(300, 600);
  b.FillRect(Rect{0, 0, 300, 300}, 0xFFFF2020u);
  b.FillRect(Rect{0, 300, 300, 600}, 0xFF20FF20u);
  return b;
}

TEST(FillBehind, TheBarsShowThePictureBlurredAndDarkerWhileThePictureStaysSharp) {
  const Bitmap32 picture = Portrait();
  const int w = 1600, h = 900;
  const Rect target{575, 0, 1025, 900};  // fitted: 450 x 900 in the middle
  ASSERT_TRUE(LeavesBars(target, w, h));
  for (bool fill : {false, true}) {
    SlideDescription slide;
    slide.Background.Fill = 0xFF000000u;
    slide.Picture = &picture;
    slide.Target = target;
    slide.FillBehind = fill;
    Bitmap32 frame(w, h);
    ComposeSlide(slide, frame);
    // Inside the picture: the picture as without the fill.
    EXPECT_EQ(frame.At(w / 2, h / 4) & 0xFFFFFF, 0xFF2020u) << fill;
    EXPECT_EQ(frame.At(w / 2, 3 * h / 4) & 0xFFFFFF, 0x20FF20u) << fill;
    const Pixel barTop = frame.At(50, 40), barBottom = frame.At(50, h - 40);
    if (!fill) {
      EXPECT_EQ(barTop & 0xFFFFFF, 0u);
      continue;
    }
    // The bars: the picture's colours where it would cover them, darkened.
    EXPECT_GT((barTop >> 16) & 0xFF, 60u) << std::hex << barTop;
    EXPECT_LT((barTop >> 16) & 0xFF, 0xFFu * 3 / 4) << std::hex << barTop;
    EXPECT_GT((barTop >> 16) & 0xFF, (barTop >> 8) & 0xFF);
    EXPECT_GT((barBottom >> 8) & 0xFF, (barBottom >> 16) & 0xFF);
    // Blurred: across the middle the bar changes gradually, no hard edge.
    int biggestStep = 0;
    for (int y = 1; y < h; ++y)
      biggestStep = std::max(biggestStep, std::abs(Brightness(frame.At(50, y)) - Brightness(frame.At(50, y - 1))));
    EXPECT_LT(biggestStep, 12);
  }
}

TEST(FillBehind, APictureThatCoversTheFrameOrHasAMaskGetsNone) {
  EXPECT_FALSE(LeavesBars(Rect{0, 0, 800, 600}, 800, 600));
  EXPECT_FALSE(LeavesBars(Rect{-10, -5, 810, 605}, 800, 600));
  EXPECT_TRUE(LeavesBars(Rect{0, 1, 800, 600}, 800, 600));
  const Bitmap32 picture = Portrait();
  Bitmap32 mask(300, 600);
  mask.Clear(0xFFFFFFFFu);
  SlideDescription slide;
  slide.Background.Fill = 0xFF000000u;
  slide.Picture = &picture;
  slide.Mask = &mask;
  slide.Target = Rect{350, 0, 650, 600};
  slide.FillBehind = true;
  Bitmap32 frame(1000, 600);
  ComposeSlide(slide, frame);
  EXPECT_EQ(frame.At(100, 100) & 0xFFFFFF, 0u);
}

TEST(PanZoomPath, StartsAtTheWholeFrameAndEndsInsideItKeepingTheAspect) {
  for (uint32_t n = 0; n < 50; ++n) {
    const PanZoomPath p = MakePanZoomPath(100, 1920, 1080, PanZoomSeed(n));
    EXPECT_EQ(p.Start, (CropRect{0, 0, 1920, 1080}));
    EXPECT_NEAR(p.End.Width, 1600, 1e-9);
    EXPECT_NEAR(p.End.Width / p.End.Height, 1920.0 / 1080.0, 1e-9);
    EXPECT_GE(p.End.Left, 0);
    EXPECT_GE(p.End.Top, 0);
    EXPECT_LE(p.End.Left + p.End.Width, 1920 + 1e-9);
    EXPECT_LE(p.End.Top + p.End.Height, 1080 + 1e-9);
  }
  const PanZoomPath half = MakePanZoomPath(50, 1000, 500, 0xFFFF0000u);  // the low half places x, the high half y
  EXPECT_NEAR(half.End.Width, 1000 / 1.1, 1e-9);
  EXPECT_NEAR(half.End.Left, 0, 1e-9);
  EXPECT_NEAR(half.End.Top, 500 - 500 / 1.1, 1e-9);
  const PanZoomPath off = MakePanZoomPath(0, 1000, 500, 7);
  EXPECT_EQ(off.Start, off.End);
  // Places differ from picture to picture, and a seed always gives the same.
  EXPECT_NE(MakePanZoomPath(60, 800, 600, PanZoomSeed(1)).End, MakePanZoomPath(60, 800, 600, PanZoomSeed(2)).End);
  EXPECT_EQ(MakePanZoomPath(60, 800, 600, PanZoomSeed(3)).End, MakePanZoomPath(60, 800, 600, PanZoomSeed(3)).End);
}

TEST(PanZoomPath, MovesEvenlyAndStaysAtItsEnds) {
  const PanZoomPath p{{0, 0, 800, 600}, {100, 50, 400, 300}};
  EXPECT_EQ(PanZoomAt(p, -1), p.Start);
  EXPECT_EQ(PanZoomAt(p, 0), p.Start);
  EXPECT_EQ(PanZoomAt(p, 0.5), (CropRect{50, 25, 600, 450}));
  EXPECT_EQ(PanZoomAt(p, 1), p.End);
  EXPECT_EQ(PanZoomAt(p, 7), p.End);
}

TEST(PanZoomPath, DrawCropShowsTheCroppedPartOverTheWholeFrame) {
  // Four quarters; the crop of the top left quarter fills the frame with it.
  Bitmap32 src(200, 100);
  src.FillRect(Rect{0, 0, 100, 50}, 0xFFFF0000u);
  src.FillRect(Rect{100, 0, 200, 50}, 0xFF00FF00u);
  src.FillRect(Rect{0, 50, 100, 100}, 0xFF0000FFu);
  src.FillRect(Rect{100, 50, 200, 100}, 0xFFFFFFFFu);
  Bitmap32 dst(200, 100);
  DrawCrop(dst, src, CropRect{0, 0, 100, 50});
  EXPECT_EQ(dst.At(10, 10), 0xFFFF0000u);
  EXPECT_EQ(dst.At(150, 70), 0xFFFF0000u);
  DrawCrop(dst, src, CropRect{0, 0, 200, 100});  // the whole: an exact copy
  for (int y = 0; y < 100; y += 9)
    for (int x = 0; x < 200; x += 9) EXPECT_EQ(dst.At(x, y), src.At(x, y));
  DrawCrop(dst, src, CropRect{100, 50, 100, 50});
  EXPECT_EQ(dst.At(10, 10), 0xFFFFFFFFu);
}

TEST(PanZoomPath, DrawCropOnSeveralThreadsDrawsTheSameBytes) {
  Bitmap32 src(331, 187);
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) src.Set(x, y, 0xFF000000u | (static_cast<Pixel>(x * 13 ^ y * 7) & 0xFFFFFFu));
  const PanZoomPath path = MakePanZoomPath(100, src.Width(), src.Height(), PanZoomSeed(3));
  RowBands bands(3);
  for (double t : {0.0, 0.37, 1.0}) {
    Bitmap32 one(src.Width(), src.Height()), many(src.Width(), src.Height());
    DrawCrop(one, src, PanZoomAt(path, t));
    DrawCrop(many, src, PanZoomAt(path, t), &bands);
    EXPECT_EQ(0, std::memcmp(one.Bits(), many.Bits(), static_cast<size_t>(src.Width()) * src.Height() * 4)) << t;
  }
}

TEST(PanZoomPacing, ThePeriodFollowsWhatFramesCost) {
  struct Case {
    uint32_t period;
    double cost;
    uint32_t next;
  };
  const Case cases[] = {
      {16, 0, 16},     {16, 10, 16},     // cheap frames: the display's rate
      {16, 14.5, 32},  {16, 25, 32},     // no longer fit with room: raised at once
      {16, 30, 48},    {32, 45, 64},     // to the multiple that holds them
      {32, 20, 32},    {48, 30, 48},     // fit the lower period, but without plenty of room: kept
      {48, 10, 16},    {64, 20, 32},     // plenty of room: lowered
      {16, 1000, kPanZoomSlowestPeriodMs}, {kPanZoomSlowestPeriodMs, 1000, kPanZoomSlowestPeriodMs},
  };
  for (const Case& c : cases) EXPECT_EQ(NextPanZoomPeriod(c.period, c.cost), c.next) << c.period << " " << c.cost;
  // A dearer frame counts by half, a cheaper one by a quarter, a stall as
  // two of the slowest periods.
  EXPECT_EQ(PanZoomFrameCost(10, 30), 20);
  EXPECT_EQ(PanZoomFrameCost(30, 14), 26);
  EXPECT_EQ(PanZoomFrameCost(0, 5000), kPanZoomSlowestPeriodMs);
  double cost = 0;
  for (int i = 0; i < 10; ++i) cost = PanZoomFrameCost(cost, 30);
  EXPECT_GT(cost, 29.9);
  EXPECT_EQ(NextPanZoomPeriod(16, cost), 48);
  for (int i = 0; i < 40; ++i) cost = PanZoomFrameCost(cost, 8);
  EXPECT_LT(cost, 8.5);
  EXPECT_EQ(NextPanZoomPeriod(48, cost), 16);
}

}  // namespace
// The drift holds its start until the screen keeps up, then moves over
// what is left of the display time; all on ticks, no clock.
TEST(PanZoomPacing, TheDriftMovesOnceTheScreenKeepsUp) {
  struct HandOver {
    uint32_t ms, after;
  };
  struct Case {
    const char* what;
    uint32_t duration;
    std::vector<HandOver> frames;  // the drift began at tick 1000
    size_t movesAfter;             // index of the frame after which it moves
    uint32_t left;                 // the display time it then moves over
  };
  const Case cases[] = {
      {"the screen keeps up: moves after the second frame", 4000, {{0, 1016}, {5, 1032}}, 1, 3968},
      {"the first hand-over proves nothing", 4000, {{0, 1016}, {900, 1932}, {20, 1968}}, 2, 3032},
      {"a window system still busy holds it", 4000, {{0, 1016}, {800, 1816}, {300, 1916}, {10, 1932}}, 3, 3068},
      {"never keeping up: moves after a second", 4000,
       {{0, 1016}, {300, 1316}, {300, 1616}, {300, 1916}, {300, 2216}}, 4, 2784},
      {"a short display holds a quarter of it at most", 1000, {{0, 1016}, {700, 1716}}, 1, 500},
  };
  for (const Case& c : cases) {
    PanZoomClock clock(1000, c.duration);
    for (size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_FALSE(clock.Moving()) << c.what << " frame " << i;
      EXPECT_EQ(clock.At(c.frames[i].after + 500), 0.0) << c.what;  // held: the start of the path
      clock.HandedOver(c.frames[i].ms, c.frames[i].after);
      if (i == c.movesAfter) break;
    }
    ASSERT_TRUE(clock.Moving()) << c.what;
    const uint32_t origin = c.frames[c.movesAfter].after;
    EXPECT_EQ(clock.At(origin), 0.0) << c.what;
    EXPECT_DOUBLE_EQ(clock.At(origin + c.left / 2), 0.5) << c.what;
    EXPECT_LT(clock.At(origin + c.left - 1), 1.0) << c.what;
    EXPECT_EQ(clock.At(origin + c.left + 5000), 1.0) << c.what;
    clock.HandedOver(5000, origin + 6000);  // once moving, a stall changes nothing
    EXPECT_DOUBLE_EQ(clock.At(origin + c.left / 2), 0.5) << c.what;
  }
}

}  // namespace glimmer
