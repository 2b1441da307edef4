#include "trans/LineDropFamily.h"

#include <gtest/gtest.h>

#include "trans/FamilyHarness.h"

#include <stdexcept>

namespace glimmer {
namespace {

class LineDropSetup : public ::testing::Test {
 protected:
  TFold Make(int sub, int w, int h, int n) {
    picture.SetSize(w, h);
    return MakeLineDropPiece(sub, w, h, n, picture);
  }
  Bitmap32 picture;
};

TEST_F(LineDropSetup, LineDropFromBottomWorkedExample) {
  TFold f = Make(3, 800, 600, 200);
  for (int k = 1; k < 200; ++k) {
    ASSERT_TRUE(f.Step());
    EXPECT_EQ(f.DestRect(), (Rect{0, 3 * (k - 1), 800, 3 * k})) << "frame " << k;
    const Smear s = LineDropSmear(3, f, 800, 600);
    EXPECT_EQ(s.Src, (Rect{0, 3 * k, 800, 3 * k + 1})) << "frame " << k;
    EXPECT_EQ(s.Dst, (Rect{0, 3 * k, 800, 600})) << "frame " << k;
  }
  EXPECT_FALSE(f.Step());  // the n-th step ends the effect unseen
}

struct SmearCase {
  int sub;
  int k;  // frame
  Rect strip, src, dst;
};

class LineDropSmearTest : public ::testing::TestWithParam<SmearCase> {};

TEST_P(LineDropSmearTest, StripAndSmearOfFrame) {
  const SmearCase& c = GetParam();
  Bitmap32 picture(800, 600);
  TFold f = MakeLineDropPiece(c.sub, 800, 600, 200, picture);
  for (int i = 0; i < c.k; ++i) f.Step();
  EXPECT_EQ(f.DestRect(), c.strip);
  const Smear s = LineDropSmear(c.sub, f, 800, 600);
  EXPECT_EQ(s.Src, c.src);
  EXPECT_EQ(s.Dst, c.dst);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, LineDropSmearTest,
    ::testing::Values(
        // From Right: column Round(k*W/n) stretched from there to W.
        SmearCase{1, 1, {0, 0, 4, 600}, {4, 0, 5, 600}, {4, 0, 800, 600}},
        SmearCase{1, 150, {596, 0, 600, 600}, {600, 0, 601, 600}, {600, 0, 800, 600}},
        // From Left: the strip moves left, the smear covers 0 .. the edge.
        SmearCase{2, 1, {796, 0, 800, 600}, {796, 0, 797, 600}, {0, 0, 796, 600}},
        SmearCase{2, 199, {4, 0, 8, 600}, {4, 0, 5, 600}, {0, 0, 4, 600}},
        // From Up: the strip rises from the bottom edge.
        SmearCase{4, 1, {0, 597, 800, 600}, {0, 597, 800, 598}, {0, 0, 800, 597}},
        SmearCase{4, 100, {0, 300, 800, 303}, {0, 300, 800, 301}, {0, 0, 800, 300}}));

TEST_F(LineDropSetup, StepCounts) {
  for (int sub = 1; sub <= 4; ++sub) {
    for (int n : {1, 4, 200}) {
      TFold f = Make(sub, 640, 480, n);
      int steps = 0;
      while (f.Step()) ++steps;
      EXPECT_EQ(steps, n - 1) << "sub " << sub << " n " << n;  // n - 1 steps are shown
    }
  }
}

TEST_F(LineDropSetup, SourceLineIsClampedToThePicture) {
  // H/n = 0.25: after step 38 the edge at 9.5 rounds to 10, past the last row.
  TFold f = Make(3, 20, 10, 40);
  for (int i = 0; i < 38; ++i) f.Step();
  const Smear s = LineDropSmear(3, f, 20, 10);
  EXPECT_EQ(s.Src, (Rect{0, 9, 20, 10}));
  EXPECT_EQ(s.Dst, (Rect{0, 10, 20, 10}));  // nothing left to cover
  // From Left on a narrow picture: the first edge rounds back to W.
  TFold g = Make(2, 10, 20, 40);
  g.Step();
  const Smear t = LineDropSmear(2, g, 10, 20);
  EXPECT_EQ(t.Src, (Rect{9, 0, 10, 20}));
  EXPECT_EQ(t.Dst, (Rect{0, 0, 10, 20}));
}

TEST_F(LineDropSetup, ZeroStepsFail) { EXPECT_THROW(Make(1, 800, 600, 0), std::domain_error); }

// ---- Whole effects through the driver ----

using testing::EffectRun;
using testing::EffectRunOptions;
using testing::Line;
using testing::RunEffect;
using testing::TestPicture;

TEST(LineDropEffect, NStepsShowNMinusOneFrames) {
  const Bitmap32 oldPic = TestPicture(160, 120, 1), newPic = TestPicture(160, 120, 2);
  for (int effect = 65; effect <= 68; ++effect) {
    for (int n : {1, 2, 4, 32}) {
      const EffectRun run = RunEffect(effect, oldPic, newPic, n);
      EXPECT_EQ(run.Frames, n) << "effect " << effect << " n " << n;  // frame starts
      EXPECT_EQ(run.Lines.size(), 2u * (n - 1) + 1) << "effect " << effect << " n " << n;
      EXPECT_TRUE(run.FrameLines(n).empty());  // the last start shows nothing
      EXPECT_TRUE(run.SawFinal());
      EXPECT_EQ(run.Screen, newPic) << "effect " << effect << " n " << n;
    }
  }
}

TEST(LineDropEffect, OneStepShowsOnlyTheFinalFrame) {
  const Bitmap32 oldPic = TestPicture(64, 48, 3), newPic = TestPicture(64, 48, 4);
  const EffectRun run = RunEffect(66, oldPic, newPic, 1);
  ASSERT_EQ(run.Lines.size(), 1u);
  EXPECT_EQ(run.Lines[0], Line("final", "new", {0, 0, 64, 48}, {0, 0, 64, 48}));
}

TEST(LineDropEffect, LineDropFromBottomWorkedExampleOnScreen) {
  // After frame k rows 0..3k are the new picture and row 3k of the new
  // picture is stretched down to the bottom.
  const Bitmap32 oldPic = TestPicture(800, 600, 5), newPic = TestPicture(800, 600, 6);
  EffectRunOptions options;
  options.abortInWaitOfFrame = 50;  // frame 51 starts, steps and stops unseen
  options.skipFinalFrame = true;
  const EffectRun run = RunEffect(67, oldPic, newPic, 200, options);
  EXPECT_EQ(run.Frames, 51);
  EXPECT_TRUE(run.FrameLines(51).empty());
  const auto frame50 = run.FrameLines(50);
  ASSERT_EQ(frame50.size(), 2u);
  EXPECT_EQ(frame50[0], Line("50", "new", {0, 147, 800, 150}, {0, 147, 800, 150}));
  EXPECT_EQ(frame50[1], Line("50", "new", {0, 150, 800, 151}, {0, 150, 800, 600}));
  for (int y = 0; y < 600; y += 7)
    for (int x = 0; x < 800; x += 3)
      ASSERT_EQ(run.Screen.At(x, y), newPic.At(x, std::min(y, 150))) << x << "," << y;
}

TEST(LineDropEffect, SmearOfLineDropFromRightRepeatsTheEdgeColumn) {
  const Bitmap32 oldPic = TestPicture(80, 20, 7), newPic = TestPicture(80, 20, 8);
  EffectRunOptions options;
  options.abortInWaitOfFrame = 3;
  options.skipFinalFrame = true;
  const EffectRun run = RunEffect(65, oldPic, newPic, 16, options);  // 5 pixels a step
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(run.Screen.At(x, y), newPic.At(std::min(x, 15), y)) << x << "," << y;
}

TEST(LineDropEffect, AbortEndsBeforeTheNextStepIsShown) {
  const Bitmap32 oldPic = TestPicture(100, 80, 9), newPic = TestPicture(100, 80, 10);
  for (int effect = 65; effect <= 68; ++effect) {
    EffectRunOptions options;
    options.abortInWaitOfFrame = 2;
    const EffectRun run = RunEffect(effect, oldPic, newPic, 32, options);
    EXPECT_EQ(run.Frames, 3);
    EXPECT_TRUE(run.FrameLines(3).empty());
    EXPECT_EQ(run.Lines.size(), 5u);  // two frames of two, then the final one
    EXPECT_EQ(run.Screen, newPic);
  }
}

}  // namespace
}  // namespace glimmer
