#include "trans/LineDropFamily.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace glimmer {
namespace {

class LineDropSetup : public ::testing::Test {
 protected:
  TFold Make(int sub, int w, int h, int n) {
    picture.SetSize(w, h);
    return MakeLineDropPiece(sub, w, h, n, picture, nullptr);
  }
  Bitmap32 picture;
};

TEST_F(LineDropSetup, LineDropFromBottomWorkedExample) {
  TFold f = Make(3, 800, 600, 200);
  for (int k = 1; k < 200; ++k) {
    ASSERT_TRUE(f.Step());
    EXPECT_EQ(f.DestRect, (Rect{0, 3 * (k - 1), 800, 3 * k})) << "frame " << k;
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
  TFold f = MakeLineDropPiece(c.sub, 800, 600, 200, picture, nullptr);
  for (int i = 0; i < c.k; ++i) f.Step();
  EXPECT_EQ(f.DestRect, c.strip);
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

}  // namespace
}  // namespace glimmer
