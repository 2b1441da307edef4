#include "trans/UnfoldFamily.h"

#include <gtest/gtest.h>

#include "trans/FamilyHarness.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace glimmer {
namespace {

struct Publication {
  Rect src, dst;
};

std::vector<std::vector<Publication>> RunFolds(std::vector<TFold>& folds) {
  return testing::CollectFrames<Publication>([&](std::vector<Publication>& frame) {
    return StepFolds(folds, [&](const Bitmap32&, const Rect& src, const Rect& dst) { frame.push_back({src, dst}); });
  });
}

class UnfoldSetup : public ::testing::Test {
 protected:
  std::vector<TFold> Make(int sub, int w, int h, int n) {
    picture.SetSize(w, h);
    return MakeUnfoldPieces(sub, w, h, n, picture);
  }
  Bitmap32 picture;
};

TEST_F(UnfoldSetup, PieceCountsPerSubIndex) {
  auto expected = [](int sub) -> size_t {
    if (sub <= 4) return 1;
    if (sub <= 10 || sub == 17 || sub == 18 || (sub >= 21 && sub <= 24)) return 2;
    if (sub == 11 || sub == 12 || (sub >= 35 && sub <= 38) || sub == 41 || sub == 42) return 4;
    if ((sub >= 13 && sub <= 16) || sub == 39 || sub == 40) return 10;
    if (sub == 19 || sub == 20) return 20;
    return 32;
  };
  for (int sub = 1; sub <= 42; ++sub) EXPECT_EQ(Make(sub, 640, 480, 32).size(), expected(sub)) << "sub " << sub;
  EXPECT_TRUE(Make(43, 640, 480, 32).empty());
}

// The frame-count rules, with m and M as the rows of the table define them.
int ExpectedUnfoldFrames(int sub, int w, int h, int n) {
  const int mw = std::min(n, w / 2), mh = std::min(n, h / 2);
  const int M = std::max(4, n / 3), md = std::min(n / 4, h / 4);
  switch (sub) {
    case 1: case 3: case 5: return n;
    case 11: return n + 2;
    case 14: case 16: return n + 9 * (n / 2);
    case 19: case 20: return static_cast<int>(std::nearbyint(9 * (0.15L * n) + n));
    case 21: return mw;
    case 22: return mh;
    case 23: return 2 * mw;
    case 24: case 35: case 36: case 37: case 38: return 2 * mh;
    case 25: case 28: case 30: case 33: return 2 * n;
    case 26: case 27: case 31: case 32: return 2 * n + 1;
    case 39: case 40: return 10 * M + 1;
    case 41: case 42: return 4 * md;
    default: return n + 1;  // 2, 4, 6..10, 12, 13, 15, 17, 18, 29, 34
  }
}

TEST_F(UnfoldSetup, FrameCountsFollowTheLongestPiece) {
  struct Size {
    int w, h;
  };
  for (Size s : {Size{800, 600}, Size{801, 95}, Size{120, 90}}) {
    for (int n : {4, 32, 37, 200}) {
      for (int sub = 1; sub <= 42; ++sub) {
        auto p = Make(sub, s.w, s.h, n);
        EXPECT_EQ(static_cast<int>(RunFolds(p).size()), ExpectedUnfoldFrames(sub, s.w, s.h, n))
            << "sub " << sub << " n " << n << " size " << s.w << "x" << s.h;
      }
    }
  }
}

TEST_F(UnfoldSetup, UnfoldFromRightWorkedExample) {
  auto p = Make(2, 800, 600, 200);
  const auto frames = RunFolds(p);
  ASSERT_EQ(frames.size(), 201u);
  for (int k = 1; k <= 200; ++k) {
    const Rect strip{796 - 4 * (k - 1), 0, 800 - 4 * (k - 1), 600};
    ASSERT_EQ(frames[k - 1].size(), 1u);
    EXPECT_EQ(frames[k - 1][0].dst, strip) << "frame " << k;
    EXPECT_EQ(frames[k - 1][0].src, strip) << "frame " << k;
  }
  // The strip of frame 201 lies left of column 0: empty, published anyway.
  EXPECT_EQ(frames[200][0].dst, (Rect{0, 0, 0, 600}));
}

TEST_F(UnfoldSetup, EveryPieceIsPublishedEveryFrame) {
  for (int sub : {5, 11, 25, 39}) {
    auto p = Make(sub, 320, 240, 16);
    const size_t count = p.size();
    for (const auto& frame : RunFolds(p)) EXPECT_EQ(frame.size(), count) << "sub " << sub;
  }
}

TEST_F(UnfoldSetup, LinesWithMoreStepsThanHalfTheSize) {
  // W div 2 = 50 and H div 2 = 40 cap the line effects' step counts.
  struct Case {
    int sub;
    size_t frames;
  };
  for (Case c : {Case{21, 50}, Case{22, 40}, Case{23, 100}, Case{24, 80}, Case{35, 80}, Case{36, 80},
                 Case{37, 80}, Case{38, 80}}) {
    auto p = Make(c.sub, 100, 80, 200);
    EXPECT_EQ(RunFolds(p).size(), c.frames) << "sub " << c.sub;
  }
  // Vertical lines from the sides: a two-pixel step, a one-pixel strip.
  auto p = Make(21, 100, 80, 200);
  EXPECT_EQ(p[0].DX(), 2.0);
  EXPECT_EQ(p[0].Wd(), 1.0);
  EXPECT_EQ(p[1].X(), 100.0);
  EXPECT_EQ(p[1].Wd(), -1.0);
}

TEST_F(UnfoldSetup, DownloadsOnAShortPreview) {
  // n = 32 on 95 rows: m = min(8, 23) = 8, four passes, 32 frames.
  for (int sub : {41, 42}) {
    auto p = Make(sub, 127, 95, 32);
    ASSERT_EQ(p.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k].StepsLeft(), (k + 1) * 8);
    EXPECT_EQ(RunFolds(p).size(), 32u);
  }
  auto p = Make(41, 127, 95, 32);
  const int q = static_cast<int>(std::ceil((127.0L / 8) / 4));  // 4
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(p[k].X(), k * q - k * 127.0);
    EXPECT_EQ(p[k].Wd(), q);
  }
}

TEST_F(UnfoldSetup, DownloadsFailWithoutSteps) {
  EXPECT_THROW(Make(41, 800, 600, 3), std::domain_error);  // n div 4 = 0
  EXPECT_THROW(Make(42, 800, 3, 32), std::domain_error);   // H div 4 = 0
  EXPECT_THROW(Make(1, 800, 600, 0), std::domain_error);
}

TEST_F(UnfoldSetup, SweepFromLeftStepCounts) {
  // Effect 61: M = max(4, n div 3); piece i has (i+1)*M steps, one more when odd.
  struct Case {
    int n, M;
    size_t frames;
  };
  for (Case c : {Case{4, 4, 41}, Case{12, 4, 41}, Case{15, 5, 51}, Case{800, 266, 2661}}) {
    auto p = Make(39, 800, 600, c.n);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i].StepsLeft(), (i + 1) * c.M + (i % 2)) << "n " << c.n;
    EXPECT_EQ(RunFolds(p).size(), c.frames) << "n " << c.n;
  }
}

TEST_F(UnfoldSetup, SweepRevealsColumnsOneAfterAnother) {
  // n = 12: M = 4, so column i crosses the screen in frames i*4+1 .. i*4+4.
  auto p = Make(39, 100, 40, 12);
  const auto frames = RunFolds(p);
  for (int i = 0; i < 10; ++i) {
    for (size_t f = 0; f < frames.size(); ++f) {
      const Rect r = frames[f][i].dst;
      const bool inside = r != Rect{} && !r.IsEmpty();
      // A finished downward column keeps its last strip; an upward one has
      // one more step, which lies on the top edge and is empty.
      const int frame = static_cast<int>(f);
      const bool crossing = frame >= i * 4 && (frame < i * 4 + 4 || i % 2 == 0);
      EXPECT_EQ(inside, crossing) << "column " << i << " frame " << f + 1;
      if (inside) {
        EXPECT_EQ(r.Left, 10 * i);
        EXPECT_EQ(r.Right, 10 * i + 10);
      }
    }
  }
}

TEST_F(UnfoldSetup, StripsCoverThePictureByTheEnd) {
  // For the sweeping unfolds, the strips of all frames together reveal the
  // whole picture (what rounding leaves is for the final full frame).
  for (int sub : {1, 2, 3, 4, 9, 10, 13, 15, 17, 18, 21, 22, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 41, 42}) {
    auto p = Make(sub, 160, 96, 16);
    std::vector<int> covered(160 * 96, 0);
    for (const auto& frame : RunFolds(p))
      for (const Publication& pub : frame)
        for (int y = std::max(pub.dst.Top, 0); y < std::min(pub.dst.Bottom, 96); ++y)
          for (int x = std::max(pub.dst.Left, 0); x < std::min(pub.dst.Right, 160); ++x) covered[y * 160 + x] = 1;
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 0), 0) << "sub " << sub;
  }
}

TEST_F(UnfoldSetup, StripsAreCopiedInPlace) {
  for (int sub = 1; sub <= 42; ++sub) {
    auto p = Make(sub, 200, 120, 12);
    for (const auto& frame : RunFolds(p))
      for (const Publication& pub : frame) {
        ASSERT_EQ(pub.src, pub.dst) << "sub " << sub;
        ASSERT_GE(pub.dst.Left, 0);
        ASSERT_GE(pub.dst.Top, 0);
        ASSERT_LE(pub.dst.Right, 200);
        ASSERT_LE(pub.dst.Bottom, 120);
      }
  }
}

// ---- Whole effects through the driver ----

using testing::EffectRun;
using testing::EffectRunOptions;
using testing::Line;
using testing::RunEffect;
using testing::TestPicture;

TEST(UnfoldEffect, UnfoldFromRightThroughTheDriver) {
  const Bitmap32 oldPic = TestPicture(800, 600, 1), newPic = TestPicture(800, 600, 2);
  const EffectRun run = RunEffect(24, oldPic, newPic, 200);
  EXPECT_EQ(run.Frames, 201);
  ASSERT_EQ(run.Lines.size(), 202u);
  EXPECT_EQ(run.Lines[0], Line("1", "new", {796, 0, 800, 600}, {796, 0, 800, 600}));
  EXPECT_EQ(run.Lines[199], Line("200", "new", {0, 0, 4, 600}, {0, 0, 4, 600}));
  EXPECT_EQ(run.Lines[200], Line("201", "new", {0, 0, 0, 600}, {0, 0, 0, 600}));
  EXPECT_EQ(run.Lines[201], Line("final", "new", {0, 0, 800, 600}, {0, 0, 800, 600}));
  EXPECT_EQ(run.Screen, newPic);
}

TEST(UnfoldEffect, EveryEffectEndsOnTheNewPicture) {
  testing::ExpectEffectsEndOnTheNewPicture(
      23, 64, {4, 32}, [](int effect, int n) { return ExpectedUnfoldFrames(effect - 22, 161, 121, n); }, 3);
}

TEST(UnfoldEffect, FrameCountsOfTheEdgeCases) {
  struct Case {
    int effect, w, h, n, frames;
  };
  const Case cases[] = {
      {43, 100, 80, 200, 50},   // lines: n above W div 2 runs W div 2 frames
      {44, 100, 80, 200, 40},   // ... and H div 2 for the horizontal lines
      {57, 100, 80, 200, 80},   // cross lines: 2 * (H div 2)
      {63, 127, 95, 32, 32},    // downloads on a 95-row preview: m = 8
      {64, 127, 95, 32, 32},
      {61, 80, 60, 4, 41},      // sweep: M = 4
      {61, 80, 60, 800, 2661},  // sweep: M = 266
  };
  for (const Case& c : cases) {
    const Bitmap32 oldPic = TestPicture(c.w, c.h, 5), newPic = TestPicture(c.w, c.h, 6);
    const EffectRun run = RunEffect(c.effect, oldPic, newPic, c.n);
    EXPECT_EQ(run.Frames, c.frames) << "effect " << c.effect << " n " << c.n;
    EXPECT_EQ(run.Screen, newPic) << "effect " << c.effect;
  }
}

TEST(UnfoldEffect, DownloadWithoutStepsEndsThroughTheErrorPath) {
  // m = min(n div 4, H div 4) = 0: no frame and no final frame.
  const Bitmap32 oldPic = TestPicture(40, 3, 7), newPic = TestPicture(40, 3, 8);
  const EffectRun run = RunEffect(64, oldPic, newPic, 32);
  EXPECT_EQ(run.Frames, 0);
  EXPECT_TRUE(run.Lines.empty());
  EXPECT_EQ(run.Screen, oldPic);
}

TEST(UnfoldEffect, StripsAddUpOnTheScreen) {
  // Unfold From Left at 80x60, n = 10: after frame 4 columns 0..32 are new.
  const Bitmap32 oldPic = TestPicture(80, 60, 9), newPic = TestPicture(80, 60, 10);
  EffectRunOptions options;
  options.abortInWaitOfFrame = 3;
  options.skipFinalFrame = true;
  const EffectRun run = RunEffect(23, oldPic, newPic, 10, options);
  EXPECT_EQ(run.Frames, 4);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      ASSERT_EQ(run.Screen.At(x, y), x < 32 ? newPic.At(x, y) : oldPic.At(x, y)) << x << "," << y;
}

TEST(UnfoldEffect, AbortStopsAfterOneMoreStep) { testing::ExpectAbortShowsOneMoreFrame({23, 33, 47, 61, 63}, 2, 11); }

}  // namespace
}  // namespace glimmer
