// The region effects run whole through the driver on a virtual clock:
// frame counts, what the screen shows before the final frame, traces, abort.
#include <gtest/gtest.h>

#include "gfx/Region.h"
#include "trans/FamilyHarness.h"
#include "trans/RegionEffects.h"

namespace glimmer {
namespace {

using testing::EffectRun;
using testing::EffectRunOptions;
using testing::RunEffect;
using testing::TestPicture;

struct RunCase {
  int effect, w, h, n, frames;
  // False means that coverage is not checked, not that a gap is expected.
  bool coversPicture;  // the frames alone leave the whole new picture on screen
};

// GoogleTest finds this through the namespace of RunCase and uses it to print a failing parameter,
// so it has to stay in the same namespace as the struct.
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << "effect " << c.effect << " " << c.w << "x" << c.h << " n=" << c.n;
}

class RegionEffectRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RegionEffectRunTest, FrameCountAndScreenBeforeTheFinalFrame) {
  const RunCase& c = GetParam();
  const Bitmap32 oldPic = TestPicture(c.w, c.h, 1), newPic = TestPicture(c.w, c.h, 2);
  EffectRunOptions options;
  // The final frame copies the whole new picture and would hide any gap the effect itself leaves.
  options.skipFinalFrame = true;
  EffectRun run = RunEffect(c.effect, oldPic, newPic, c.n, options);
  EXPECT_EQ(run.Frames, c.frames);
  EXPECT_FALSE(run.SawFinal());
  if (c.coversPicture) {
    EXPECT_TRUE(run.Screen == newPic) << "the last frame leaves part of the old picture";
  }
}

std::vector<RunCase> RunCases() {
  std::vector<RunCase> cases = {
      // Box Out / Box In: Ceil(cx / s) frames.
      {69, 800, 600, 200, 100, true},
      {69, 800, 600, 400, 200, true},
      {69, 119, 95, 32, 20, true},
      {70, 800, 600, 200, 100, false},
      {70, 119, 95, 32, 20, false},
      // Random wipes, the frame-count table.
      {96, 800, 600, 200, 200, true},
      {97, 800, 600, 200, 200, true},
      {98, 800, 600, 200, 155, true},
      {99, 800, 600, 200, 81, true},
      {100, 800, 600, 200, 121, true},
      {96, 119, 95, 32, 32, true},
      {97, 119, 95, 32, 32, true},
      {98, 119, 95, 32, 29, true},
      {99, 119, 95, 32, 18, true},
      {100, 119, 95, 32, 121, true},
      {96, 1024, 768, 256, 256, true},
      {97, 1024, 768, 256, 256, true},
      {98, 1024, 768, 256, 195, true},
      {99, 1024, 768, 256, 99, true},
      {100, 1024, 768, 256, 121, true},
      // The n^3 cap stops "Random Large Ellipses" at 64 frames for n = 4.
      {100, 800, 600, 4, 64, false},
      // H smaller than n: one row per stripe, H frames.
      {96, 300, 50, 200, 50, true},
      // Spiral sweeps; a tile that jumps can leave gaps for the final frame.
      {101, 800, 600, 200, 467, false},
      {102, 800, 600, 200, 476, false},
      {101, 119, 95, 32, 75, false},
      {102, 119, 95, 32, 82, false},
  };
  // Ellipses: Floor(n / 1.5) + 2 and Floor(1.5 n) + 2 frames, whatever the size.
  for (int e = 71; e <= 76; ++e) {
    // Effect e is sub e - 70 of EllipseRegionForFrame. Effect 72 counts as covering although its
    // last frame may leave out a small ellipse, because what earlier frames copied stays on the
    // screen.
    cases.push_back({e, 800, 600, 200, e <= 72 ? 135 : 302, true});
    cases.push_back({e, 160, 120, 64, e <= 72 ? 44 : 98, true});
    cases.push_back({e, 119, 95, 32, e <= 72 ? 23 : 50, true});
  }
  // Shape wipes: n + 1 frames, "Triangles" Ceil(n / 2) + 2; all but "Chaos
  // Star" end with the picture covered.
  for (int e = 77; e <= 95; ++e) {
    // Effect e is kind e - 76 of the shape functions, so 87 is kind 11 and 85 is kind 9. For 87
    // the counts are 200 / 2 + 2 = 102 and 32 / 2 + 2 = 18.
    cases.push_back({e, 800, 600, 200, e == 87 ? 102 : 201, e != 85});
    cases.push_back({e, 160, 120, 32, e == 87 ? 18 : 33, e != 85});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(All, RegionEffectRunTest, ::testing::ValuesIn(RunCases()));

// A trace line holds the frame number or "final", the bitmap it was copied from and two
// rectangles. Box Out and the sweeps copy their own rectangle straight from the new picture, while
// Box In, the ellipses, the shapes and the random wipes publish the entire work buffer, even for a
// frame that adds nothing. One line per frame plus the final one gives 101 for Box Out.
TEST(RegionEffectTraceTest, BoxesPublishTheirRectanglesComposingEffectsTheWholeBuffer) {
  const Bitmap32 oldPic = TestPicture(800, 600, 1), newPic = TestPicture(800, 600, 2);
  EffectRun out = RunEffect(69, oldPic, newPic, 200);
  ASSERT_EQ(out.Lines.size(), 101u);
  EXPECT_EQ(out.Lines.front(), "1 new 396 297 404 303 396 297 404 303");
  EXPECT_EQ(out.Lines[99], "100 new 0 0 800 600 0 0 800 600");
  EXPECT_EQ(out.Lines.back(), "final new 0 0 800 600 0 0 800 600");

  EffectRun in = RunEffect(70, oldPic, newPic, 400);
  ASSERT_EQ(in.Frames, 200);
  for (int k : {1, 100, 200}) EXPECT_EQ(in.FrameLines(k), std::vector<std::string>{std::to_string(k) + " work 0 0 800 600 0 0 800 600"});

  for (int effect : {71, 80, 87, 96, 100}) {
    EffectRun run = RunEffect(effect, oldPic, newPic, 32);
    // Without this an effect that made no frames would pass the loop below unchecked.
    ASSERT_GT(run.Frames, 2) << effect;
    for (int k = 1; k <= run.Frames; ++k)
      ASSERT_EQ(run.FrameLines(k), std::vector<std::string>{std::to_string(k) + " work 0 0 800 600 0 0 800 600"})
          << effect << " frame " << k;
    EXPECT_TRUE(run.SawFinal());
    EXPECT_TRUE(run.Screen == newPic);
  }

  EffectRun sweep = RunEffect(101, TestPicture(119, 95, 1), TestPicture(119, 95, 2), 32);
  EXPECT_EQ(sweep.FrameLines(1), std::vector<std::string>{"1 new 44 35 59 47 44 35 59 47"});
  EXPECT_EQ(sweep.FrameLines(2), std::vector<std::string>{"2 new 56 35 71 47 56 35 71 47"});
  EXPECT_EQ(sweep.FrameLines(3), std::vector<std::string>{"3 new 59 35 74 47 59 35 74 47"});
  EXPECT_EQ(sweep.FrameLines(4), std::vector<std::string>{"4 new 59 47 74 59 59 47 74 59"});
}

// The screen after `frames` frames (abort during the last one's wait, no
// final frame).
Bitmap32 ScreenAfter(int effect, const Bitmap32& oldPic, const Bitmap32& newPic, int n, int frames) {
  EffectRunOptions options;
  // The wait comes after the frame has been published, so that frame is still part of the returned
  // screen.
  options.abortInWaitOfFrame = frames;
  options.skipFinalFrame = true;
  EffectRun run = RunEffect(effect, oldPic, newPic, n, options);
  // This separates an effect that ended too early or ran on from one that drew the wrong pixels.
  EXPECT_EQ(run.Frames, frames);
  return run.Screen;
}

Bitmap32 OldWithNewInside(const Bitmap32& oldPic, const Bitmap32& newPic, const Region& r) {
  Bitmap32 out = oldPic;
  CopyThroughRegion(out, newPic, r);
  return out;
}

// Frame 115 shows step 114, with the tip at 7 * 114 = 798, and frame 116 shows step 115, with the
// tip on the corner at 800. One polygon is enough for the expected screen since it contains the
// earlier ones.
TEST(RegionEffectScreenTest, QuarterClockPassesTheCornerInItsTransitionFrame) {
  const Bitmap32 oldPic = TestPicture(800, 600, 1), newPic = TestPicture(800, 600, 2);
  // Frame k shows step i = k - 1; phase 1's triangles are nested.
  EXPECT_TRUE(ScreenAfter(88, oldPic, newPic, 200, 115) ==
              OldWithNewInside(oldPic, newPic, Region::Polygon({{0, 0}, {0, 600}, {798, 0}})));
  EXPECT_TRUE(ScreenAfter(88, oldPic, newPic, 200, 116) ==
              OldWithNewInside(oldPic, newPic, Region::Polygon({{0, 0}, {0, 600}, {800, 0}})));
}

// The reasons differ: Box In starts with a box of old pixels as large as the picture, the ellipses
// 71 and 73 have nothing to add yet, and the shapes are empty at step 0.
TEST(RegionEffectScreenTest, FirstFramesShowTheOldPicture) {
  const Bitmap32 oldPic = TestPicture(800, 600, 1), newPic = TestPicture(800, 600, 2);
  for (int effect : {70, 71, 73, 77, 85, 87, 88, 93})
    EXPECT_TRUE(ScreenAfter(effect, oldPic, newPic, 200, 1) == oldPic) << effect;
  // "Ellipse Out", frame 2: the first ellipse.
  EXPECT_TRUE(ScreenAfter(71, oldPic, newPic, 200, 2) ==
              OldWithNewInside(oldPic, newPic, Region::Ellipse(MakeRect(396, 297, 404, 303))));
}

// The work buffer is not reset between frames, so the expected screen needs the regions of steps 0
// to frames - 1 together. Effects 72 and 81 are sub 2 and kind 5 of the geometry functions.
TEST(RegionEffectScreenTest, MidRunScreensAreTheUnionOfTheRegionsSoFar) {
  const Bitmap32 oldPic = TestPicture(320, 240, 1), newPic = TestPicture(320, 240, 2);
  const int n = 64;
  for (int frames : {5, 20, 40}) {
    std::vector<Region> ellipse, shape;
    for (int i = 0; i < frames; ++i) {
      RegionFrame f = EllipseRegionForFrame(2, i, 320, 240, n);
      if (f.HasRegion) ellipse.push_back(f.R);
      shape.push_back(ShapeRegionForFrame(5, i, 320, 240, n));
    }
    EXPECT_TRUE(ScreenAfter(72, oldPic, newPic, n, frames) == OldWithNewInside(oldPic, newPic, Region::UnionAll(ellipse)))
        << frames;
    EXPECT_TRUE(ScreenAfter(81, oldPic, newPic, n, frames) == OldWithNewInside(oldPic, newPic, Region::UnionAll(shape)))
        << frames;
  }
}

// The expected screen is built from one box alone, the latest, since the boxes shrink and the new
// picture fills all that lies outside. At this odd size the first box ends at 118 by 94, so the
// last column and row are new from frame 1.
TEST(RegionEffectScreenTest, BoxInShowsTheOldPictureInsideEachBox) {
  const Bitmap32 oldPic = TestPicture(119, 95, 1), newPic = TestPicture(119, 95, 2);
  const std::vector<Rect> boxes = BoxInRects(119, 95, 32);
  for (int frames : {1, 2, 10, 20}) {
    Bitmap32 expected = newPic;
    CopyRect(expected, boxes[frames - 1].Left, boxes[frames - 1].Top, oldPic, boxes[frames - 1]);
    EXPECT_TRUE(ScreenAfter(70, oldPic, newPic, 32, frames) == expected) << frames;
  }
}

TEST(RegionEffectScreenTest, RandomLinesRevealOneStripePerFrameInAFixedOrderForASeed) {
  const Bitmap32 oldPic = TestPicture(800, 600, 1), newPic = TestPicture(800, 600, 2);
  Bitmap32 a = ScreenAfter(96, oldPic, newPic, 200, 10);
  Bitmap32 b = ScreenAfter(96, oldPic, newPic, 200, 10);
  EXPECT_TRUE(a == b);
  // d = 200 stripes of 3 rows: 10 frames show 30 rows of the new picture.
  int newRows = 0, oldRows = 0;
  // Rows are compared whole, and both counts are checked: 30 + 570 = 600 leaves no row that mixes
  // the two pictures.
  for (int y = 0; y < 600; ++y) {
    bool isNew = std::equal(a.Row(y), a.Row(y) + 800, newPic.Row(y));
    bool isOld = std::equal(a.Row(y), a.Row(y) + 800, oldPic.Row(y));
    newRows += isNew;
    oldRows += isOld;
  }
  EXPECT_EQ(newRows, 30);
  EXPECT_EQ(oldRows, 570);
}

// An abort ends the frames, not the transition: the final frame still brings in the whole new
// picture. The second run keeps the abort at frame 3 and differs just in skipping that last copy,
// which shows that the two options work together.
TEST(RegionEffectAbortTest, EachFamilyStopsAfterTheCurrentWaitAndTheFinalFrameFollows) {
  const Bitmap32 oldPic = TestPicture(200, 150, 1), newPic = TestPicture(200, 150, 2);
  for (int effect : {69, 70, 72, 76, 83, 91, 98, 99, 101, 102}) {
    EffectRunOptions options;
    options.abortInWaitOfFrame = 3;
    EffectRun run = RunEffect(effect, oldPic, newPic, 64, options);
    EXPECT_EQ(run.Frames, 3) << effect;
    EXPECT_TRUE(run.SawFinal()) << effect;
    EXPECT_TRUE(run.Screen == newPic) << effect;

    options.skipFinalFrame = true;
    EffectRun skipped = RunEffect(effect, oldPic, newPic, 64, options);
    EXPECT_EQ(skipped.Frames, 3) << effect;
    EXPECT_FALSE(skipped.SawFinal()) << effect;
  }
}

TEST(RegionEffectAbortTest, ZeroGridEndsTheTransitionWithoutAFinalFrame) {
  // "Random Rectangles" on a picture 3 rows high: d = 0 divides by zero.
  const Bitmap32 oldPic = TestPicture(40, 3, 1), newPic = TestPicture(40, 3, 2);
  // The frame is counted before its region is worked out, so the count is 1 although the division
  // failed before anything was published. The error also drops the final frame, which leaves the
  // old picture on the screen.
  EffectRun run = RunEffect(98, oldPic, newPic, 32);
  EXPECT_EQ(run.Frames, 1);
  EXPECT_TRUE(run.Lines.empty());
  EXPECT_TRUE(run.Screen == oldPic);
  // The next transition runs normally.
  EXPECT_TRUE(RunEffect(96, oldPic, newPic, 32).Screen == newPic);
}

}  // namespace
}  // namespace glimmer
