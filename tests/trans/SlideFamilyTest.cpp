#include "trans/SlideFamily.h"

#include <gtest/gtest.h>

#include "trans/FamilyHarness.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace glimmer {
namespace {

struct Publication {
  const Bitmap32* source;
  Rect src, dst;
};

// Runs the pieces as the family's frame loop does, without pacing: frames
// go on while StepSlides reports steps left; returns the frames' publications.
std::vector<std::vector<Publication>> RunSlides(SlidePieces& pieces) {
  return testing::CollectFrames<Publication>([&](std::vector<Publication>& frame) {
    return StepSlides(pieces, [&](const Bitmap32& s, const Rect& src, const Rect& dst) {
      frame.push_back({&s, src, dst});
    });
  });
}

class SlideSetup : public ::testing::Test {
 protected:
  SlidePieces Make(int sub, int w, int h, int n) {
    newPicture.SetSize(w, h);
    oldPicture.SetSize(w, h);
    return MakeSlidePieces(sub, w, h, n, newPicture, oldPicture);
  }
  Bitmap32 newPicture, oldPicture;
};

TEST_F(SlideSetup, SlideFromLeftWorkedExample) {
  SlidePieces p = Make(5, 800, 600, 200);
  const auto frames = RunSlides(p);
  ASSERT_EQ(frames.size(), 200u);
  for (int k = 1; k <= 200; ++k) {
    const auto& f = frames[k - 1];
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].source, &newPicture);
    EXPECT_EQ(f[0].src, (Rect{800 - 4 * k, 0, 800, 600})) << "frame " << k;
    EXPECT_EQ(f[0].dst, (Rect{0, 0, 4 * k, 600})) << "frame " << k;
  }
}

TEST_F(SlideSetup, PieceCountsPerSubIndex) {
  struct Case {
    int sub;
    size_t slides, folds;
  };
  const Case cases[] = {{1, 1, 0},   {2, 1, 0},   {3, 1, 0},   {4, 1, 0},   {5, 1, 0},   {6, 1, 0},
                        {7, 1, 0},   {8, 1, 0},   {9, 2, 0},   {10, 2, 2},  {11, 4, 0},  {12, 4, 0},
                        {13, 10, 0}, {14, 10, 0}, {15, 10, 0}, {16, 10, 0}, {17, 2, 0},  {18, 2, 0},
                        {19, 20, 0}, {20, 20, 0}, {21, 10, 0}, {22, 10, 0}, {23, 0, 0},  {0, 0, 0}};
  for (const Case& c : cases) {
    SlidePieces p = Make(c.sub, 640, 480, 32);
    EXPECT_EQ(p.Slides.size(), c.slides) << "sub " << c.sub;
    EXPECT_EQ(p.Folds.size(), c.folds) << "sub " << c.sub;
  }
}

// The number of frames is the largest step count among the pieces.
int ExpectedSlideFrames(int sub, int n) {
  if (sub == 10) return n + 1;
  if (sub == 14 || sub == 16 || sub == 19 || sub == 20) return n + 9 * (n / 4);
  return n;
}

TEST_F(SlideSetup, FrameCountsFollowTheLongestPiece) {
  for (int n : {4, 6, 32, 37, 200}) {
    for (int sub = 1; sub <= 22; ++sub) {
      SlidePieces p = Make(sub, 801, 601, n);
      EXPECT_EQ(static_cast<int>(RunSlides(p).size()), ExpectedSlideFrames(sub, n)) << "sub " << sub << " n " << n;
    }
  }
}

TEST_F(SlideSetup, DoorOpenMovesTheOldPictureAndUncoversTheNewOne) {
  SlidePieces p = Make(10, 800, 600, 4);
  ASSERT_EQ(p.Slides.size(), 2u);
  EXPECT_EQ(p.Slides[0].Source(), &oldPicture);
  EXPECT_EQ(p.Slides[1].Source(), &oldPicture);
  EXPECT_EQ(p.Folds[0].Source(), &newPicture);
  // Half a step is 100 pixels: the folds start beside the middle column.
  EXPECT_EQ(p.Slides[0].X(), 100.0);
  EXPECT_EQ(p.Slides[0].DX(), -100.0);
  EXPECT_EQ(p.Slides[1].X(), -100.0);
  EXPECT_EQ(p.Folds[0].X(), 399.0);
  EXPECT_EQ(p.Folds[0].Wd(), 100.0);
  EXPECT_EQ(p.Folds[1].X(), 401.0);
  EXPECT_EQ(p.Folds[1].Wd(), -100.0);
  EXPECT_EQ(p.Folds[1].StepsLeft(), 5);

  const auto frames = RunSlides(p);
  ASSERT_EQ(frames.size(), 5u);  // n + 1
  // Frame 1: the left half has moved back to 0 offset, the right half too;
  // then the folds reveal the middle.
  ASSERT_EQ(frames[0].size(), 4u);
  EXPECT_EQ(frames[0][0].source, &oldPicture);
  EXPECT_EQ(frames[0][0].dst, (Rect{0, 0, 400, 600}));
  EXPECT_EQ(frames[0][2].source, &newPicture);
  EXPECT_EQ(frames[0][2].dst, (Rect{399, 0, 499, 600}));
  EXPECT_EQ(frames[0][3].dst, (Rect{301, 0, 401, 600}));
  // Frame 2: the halves have moved 100 pixels outward.
  EXPECT_EQ(frames[1][0].src, (Rect{100, 0, 400, 600}));
  EXPECT_EQ(frames[1][0].dst, (Rect{0, 0, 300, 600}));
  EXPECT_EQ(frames[1][1].src, (Rect{400, 0, 700, 600}));
  EXPECT_EQ(frames[1][1].dst, (Rect{500, 0, 800, 600}));
}

// With n a multiple of 4 every staggered piece lands exactly on its area.
TEST_F(SlideSetup, StaggeredPiecesLandWhenStepsAreAMultipleOfFour) {
  for (int sub : {14, 16, 19, 20}) {
    SlidePieces p = Make(sub, 800, 600, 8);
    RunSlides(p);
    for (size_t i = 0; i < p.Slides.size(); ++i) {
      const TSlide& s = p.Slides[i];
      const Rect area = s.Area();
      EXPECT_EQ(s.DestRect(), area) << "sub " << sub << " piece " << i;
      EXPECT_EQ(s.SourceRect(), area) << "sub " << sub << " piece " << i;
    }
  }
}

// With n = 6 column i of "Falling Columns" stops H*i/12 above its place.
TEST_F(SlideSetup, StaggeredColumnsStopShortOtherwise) {
  SlidePieces p = Make(14, 800, 600, 6);
  const auto frames = RunSlides(p);
  EXPECT_EQ(frames.size(), 6u + 9u * 1u);
  for (int i = 0; i < 10; ++i) {
    const TSlide& s = p.Slides[i];
    EXPECT_EQ(s.StepsLeft(), 0);
    EXPECT_DOUBLE_EQ(s.Y(), -600.0 * i / 12) << "column " << i;
    EXPECT_EQ(s.DestRect(), (Rect{800 * i / 10, 0, 800 * (i + 1) / 10, 600 - 50 * i})) << "column " << i;
  }
}

TEST_F(SlideSetup, OddSizesSplitAtHalfTheSize) {
  SlidePieces p = Make(11, 801, 601, 4);
  ASSERT_EQ(p.Slides.size(), 4u);
  EXPECT_EQ(p.Slides[0].Area(), (Rect{0, 0, 400, 300}));
  EXPECT_EQ(p.Slides[3].Area(), (Rect{400, 300, 801, 601}));
  EXPECT_EQ(p.Slides[0].X(), -400.0);
  EXPECT_EQ(p.Slides[0].DX(), (801.0L / 4) / 2);
}

TEST_F(SlideSetup, ColumnsFromSidesCoverComplementaryStaircases) {
  SlidePieces p = Make(19, 1000, 500, 8);
  // Set one, band i ends at W - 0.1*W*i; set two, band 10 - j starts at 0.1*W*j.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(p.Slides[i].Area().Right, 1000 - 100 * i);
    EXPECT_EQ(p.Slides[i].Area().Top, 50 * i);
  }
  for (int j = 1; j <= 10; ++j) {
    const TSlide& s = p.Slides[9 + j];
    EXPECT_EQ(s.Area().Left, 100 * j);
    EXPECT_EQ(s.Area().Top, 50 * (10 - j));
    EXPECT_EQ(s.X(), j * 1000 - 750.0 * (j - 1));
    EXPECT_EQ(s.StepsLeft(), 8 + (j - 1) * 2);
  }
  // The vertical variant places its second set one pixel higher.
  SlidePieces q = Make(20, 1000, 500, 8);
  for (int j = 1; j <= 10; ++j) EXPECT_EQ(q.Slides[9 + j].Area().Top, 50 * j - 1);
}

TEST_F(SlideSetup, BlindsMoveATenthOfTheWidth) {
  SlidePieces right = Make(21, 805, 100, 7);
  SlidePieces left = Make(22, 805, 100, 7);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(right.Slides[k].X(), -81.0);  // Ceil(80.5)
    EXPECT_EQ(left.Slides[k].X(), 81.0);
    EXPECT_EQ(right.Slides[k].DX(), static_cast<double>((805.0L / 10) / 7));
    EXPECT_EQ(left.Slides[k].DX(), static_cast<double>((-805.0L / 10) / 7));
    EXPECT_EQ(right.Slides[k].Area().Left, 805 * k / 10);
    EXPECT_EQ(right.Slides[k].Area().Right, 805 * (k + 1) / 10);
  }
}

TEST_F(SlideSetup, OnlyTheDoorOpenDrawsTheOldPicture) {
  for (int sub = 1; sub <= 22; ++sub) {
    SlidePieces p = Make(sub, 320, 200, 8);
    int fromOld = 0, fromNew = 0;
    for (const auto& frame : RunSlides(p))
      for (const Publication& pub : frame) {
        (pub.source == &oldPicture ? fromOld : fromNew)++;
        EXPECT_NE(pub.src, Rect{});  // (0,0,0,0) is never published
      }
    EXPECT_GT(fromNew, 0) << "sub " << sub;
    EXPECT_EQ(fromOld > 0, sub == 10) << "sub " << sub;
  }
}

TEST_F(SlideSetup, FinishedPiecesArePublishedAgainUnchanged) {
  SlidePieces p = Make(14, 200, 100, 8);  // piece 0 finishes first
  const auto frames = RunSlides(p);
  ASSERT_EQ(frames.size(), 8u + 9u * 2u);
  const Rect landed{0, 0, 20, 100};
  for (size_t f = 7; f < frames.size(); ++f) {
    ASSERT_FALSE(frames[f].empty());
    EXPECT_EQ(frames[f][0].dst, landed) << "frame " << f + 1;
  }
}

TEST_F(SlideSetup, ZeroStepsFail) { EXPECT_THROW(Make(1, 800, 600, 0), std::domain_error); }

// ---- Whole effects through the driver ----

using testing::EffectRun;
using testing::EffectRunOptions;
using testing::Line;
using testing::RunEffect;
using testing::TestPicture;

TEST(SlideEffect, SlideFromLeftThroughTheDriver) {
  const Bitmap32 oldPic = TestPicture(800, 600, 1), newPic = TestPicture(800, 600, 2);
  const EffectRun run = RunEffect(5, oldPic, newPic, 200);
  EXPECT_EQ(run.Frames, 200);
  ASSERT_EQ(run.Lines.size(), 201u);
  EXPECT_EQ(run.Lines[0], Line("1", "new", {796, 0, 800, 600}, {0, 0, 4, 600}));
  EXPECT_EQ(run.Lines[99], Line("100", "new", {400, 0, 800, 600}, {0, 0, 400, 600}));
  EXPECT_EQ(run.Lines[199], Line("200", "new", {0, 0, 800, 600}, {0, 0, 800, 600}));
  EXPECT_EQ(run.Lines[200], Line("final", "new", {0, 0, 800, 600}, {0, 0, 800, 600}));
  EXPECT_EQ(run.Screen, newPic);
}

TEST(SlideEffect, EveryEffectEndsOnTheNewPicture) {
  testing::ExpectEffectsEndOnTheNewPicture(1, 22, {4, 6, 32}, ExpectedSlideFrames, 3);
}

TEST(SlideEffect, DoorOpenTakesOneFrameMore) {
  const Bitmap32 oldPic = TestPicture(80, 60, 5), newPic = TestPicture(80, 60, 6);
  const EffectRun run = RunEffect(10, oldPic, newPic, 4);
  EXPECT_EQ(run.Frames, 5);
  // Frame 5: two old halves kept in place, the first fold's last strip, the
  // second fold's extra step left of its last one.
  const auto last = run.FrameLines(5);
  ASSERT_EQ(last.size(), 4u);
  EXPECT_EQ(last[0].substr(0, 6), "5 old ");
  EXPECT_EQ(last[1].substr(0, 6), "5 old ");
  EXPECT_EQ(last[2].substr(0, 6), "5 new ");
  EXPECT_EQ(last[3], Line("5", "new", {0, 0, 1, 60}, {0, 0, 1, 60}));
}

TEST(SlideEffect, TheScreenMidwayShowsBothPictures) {
  // Slide From Left at 80x60, n = 20: after frame 5 the new picture's last
  // 20 columns stand in columns 0..20, the old picture in the rest.
  const Bitmap32 oldPic = TestPicture(80, 60, 7), newPic = TestPicture(80, 60, 8);
  EffectRunOptions options;
  options.abortInWaitOfFrame = 4;  // one more step is made and shown
  options.skipFinalFrame = true;
  const EffectRun run = RunEffect(5, oldPic, newPic, 20, options);
  EXPECT_EQ(run.Frames, 5);
  EXPECT_FALSE(run.SawFinal());
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      const Pixel expected = x < 20 ? newPic.At(x + 60, y) : oldPic.At(x, y);
      ASSERT_EQ(run.Screen.At(x, y), expected) << x << "," << y;
    }
}

TEST(SlideEffect, AbortStopsAfterOneMoreStepAndStillShowsTheFinalFrame) {
  testing::ExpectAbortShowsOneMoreFrame({1, 10, 14, 20}, 3, 9);
}

TEST(SlideEffect, ZeroStepsEndSilently) {
  const Bitmap32 oldPic = TestPicture(40, 30, 11), newPic = TestPicture(40, 30, 12);
  const EffectRun run = RunEffect(3, oldPic, newPic, 0);
  EXPECT_TRUE(run.Lines.empty());
  EXPECT_EQ(run.Screen, oldPic);
}

}  // namespace
}  // namespace glimmer
