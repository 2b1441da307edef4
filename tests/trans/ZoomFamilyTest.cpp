/*
 * Checks the zoom effects at two levels. The fixture tests build pieces from a numbered picture
 * and step them directly, looking at piece counts, rectangles and the pixels composed in a shared
 * work bitmap. The driver tests run whole effects by number, where effect 103 is sub-index 1 and
 * 114 is sub-index 12, and compare the log lines and the resulting screen. Stepping uses the
 * pieces up, so a test builds new ones before each run.
 */
#include "trans/ZoomFamily.h"

#include <gtest/gtest.h>

#include "trans/FamilyHarness.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace glimmer {
namespace {

// A picture whose every pixel names its position.
Bitmap32 Numbered(int w, int h) {
  // Positions stay distinct while x and y are below 4096: pixel (5, 2) becomes 0xFF002005. The set
  // top byte also means no picture pixel is 0, so 0 can stand for "not drawn".
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Set(x, y, 0xFF000000u | static_cast<Pixel>(y << 12 | x));
  return b;
}

class ZoomSetup : public ::testing::Test {
 protected:
  std::vector<TZoom> Make(int sub, int w, int h, int n) {
    picture = Numbered(w, h);
    work.SetSize(w, h);
    return MakeZoomPieces(sub, w, h, n, picture);
  }
  // Collects one list of rectangles per frame until StepZooms reports no steps left. The pieces
  // are then at their end position, which later checks read.
  std::vector<std::vector<Rect>> Run(std::vector<TZoom>& zooms) {
    return testing::CollectFrames<Rect>([&](std::vector<Rect>& frame) {
      return StepZooms(zooms, picture, work, [&](const Bitmap32& source, const Rect& src, const Rect& dst) {
        // A zoom is first composed in the work bitmap and then published from there in place, so
        // source and destination rectangles must agree.
        EXPECT_EQ(&source, &work);
        EXPECT_EQ(src, dst);
        frame.push_back(dst);
      });
    });
  }
  Bitmap32 picture, work;
};

TEST_F(ZoomSetup, PieceCountsAndFrameCounts) {
  for (int sub = 1; sub <= 12; ++sub) {
    auto z = Make(sub, 320, 240, 16);
    EXPECT_EQ(z.size(), sub <= 9 ? 1u : sub <= 11 ? 2u : 4u) << "sub " << sub;
    const auto frames = Run(z);
    EXPECT_EQ(frames.size(), 16u) << "sub " << sub;  // n frames
    for (const auto& f : frames) EXPECT_EQ(f.size(), z.size());
  }
  EXPECT_TRUE(Make(13, 320, 240, 16).empty());
}

TEST_F(ZoomSetup, ZoomFromLeftWorkedExample) {
  auto z = Make(6, 800, 600, 200);
  const auto frames = Run(z);
  ASSERT_EQ(frames.size(), 200u);
  for (int k = 1; k <= 200; ++k) EXPECT_EQ(frames[k - 1][0], (Rect{0, 0, 4 * k, 600})) << "frame " << k;
  EXPECT_EQ(work, picture);  // the last frame draws the picture at its own size
}

TEST_F(ZoomSetup, ZoomInFirstFrameIsThePictureShrunkAroundTheCentre) {
  auto z = Make(1, 800, 600, 200);
  // A single step, not Run, because both the piece and the work bitmap must still show frame 1
  // afterwards.
  bool more = StepZooms(z, picture, work, [](const Bitmap32&, const Rect&, const Rect&) {});
  EXPECT_TRUE(more);
  // W/n is 4 and H/n is 3. Three rows around row 300 span 298.5 to 301.5, and the expected edges
  // are 298 and 302, hence four rows.
  const Rect r{398, 298, 402, 302};  // about W/n by H/n
  EXPECT_EQ(z[0].DestRect(), r);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      if (!inside) {
        ASSERT_EQ(work.At(x, y), 0u) << x << "," << y;
        continue;
      }
      // Nearest neighbour: each of the 4x4 pixels takes one of the picture's.
      const int sx = (x - r.Left) * 800 / 4, sy = (y - r.Top) * 600 / 4;
      // For x = 399, y = 300 the source pixel is (1 * 200, 2 * 150) = (200, 300).
      ASSERT_EQ(work.At(x, y), picture.At(sx, sy)) << x << "," << y;
    }
}

TEST_F(ZoomSetup, PiecesEndOnTheirSourcePlaces) {
  for (int sub = 1; sub <= 12; ++sub) {
    for (int n : {4, 37, 200}) {
      auto z = Make(sub, 801, 601, n);
      Run(z);
      for (const TZoom& p : z) {
        // One pixel of slack per edge, since 801 and 601 do not divide evenly by these step counts
        // and edges are rounded.
        EXPECT_LE(std::abs(p.DestRect().Left - p.SourceArea().Left), 1) << "sub " << sub << " n " << n;
        EXPECT_LE(std::abs(p.DestRect().Top - p.SourceArea().Top), 1) << "sub " << sub << " n " << n;
        EXPECT_LE(std::abs(p.DestRect().Right - p.SourceArea().Right), 1) << "sub " << sub << " n " << n;
        EXPECT_LE(std::abs(p.DestRect().Bottom - p.SourceArea().Bottom), 1) << "sub " << sub << " n " << n;
      }
    }
  }
}

TEST_F(ZoomSetup, QuattroZoomUsesTheFourQuarters) {
  auto z = Make(12, 801, 601, 8);
  ASSERT_EQ(z.size(), 4u);
  EXPECT_EQ(z[0].SourceRect(), Rect{});  // set by the first step
  Run(z);
  EXPECT_EQ(z[0].SourceRect(), (Rect{0, 0, 400, 300}));
  EXPECT_EQ(z[1].SourceRect(), (Rect{400, 0, 801, 300}));
  EXPECT_EQ(z[2].SourceRect(), (Rect{0, 300, 400, 601}));
  EXPECT_EQ(z[3].SourceRect(), (Rect{400, 300, 801, 601}));
  // The start is 400 + 200 = 600 and eight steps take off 200.25, so X ends at 399.75, a quarter
  // pixel left of the quarter's edge.
  EXPECT_EQ(z[1].X(), 400.0 + 200.0 - 8 * static_cast<double>((801.0L / 4) / 8));
}

// A frame behind the clock is only stepped when the next frame covers it:
// true at every step of every zoom, false for a piece that shrinks.
TEST_F(ZoomSetup, EveryZoomStepIsCoveredByTheNext) {
  for (int sub = 1; sub <= 12; ++sub) {
    for (int n : {3, 37, 200}) {
      auto z = Make(sub, 801, 601, n);
      // The loop includes the state after the last step, where the answer must still be true.
      for (int k = 0; k < n; ++k) {
        AdvanceZooms(z);
        ASSERT_TRUE(NextStepCovers(z)) << "sub " << sub << " n " << n << " step " << k;
      }
    }
  }
  std::vector<TZoom> shrinking(1);
  // The -5 makes the piece smaller with each step, so the next rectangle leaves part of the
  // present one uncovered.
  shrinking[0].Init(0, 0, 100, 100, 10, 0, 0, -5, 0, 0, 0, 100, 100, &picture);
  AdvanceZooms(shrinking);
  EXPECT_FALSE(NextStepCovers(shrinking));
}

TEST_F(ZoomSetup, ZeroStepsFail) { EXPECT_THROW(Make(1, 800, 600, 0), std::domain_error); }

// One rectangle has no width, the other no height.
TEST(ZoomStretch, EmptyDestinationDrawsNothing) {
  const Bitmap32 src = Numbered(10, 10);
  Bitmap32 dst(10, 10);
  StretchCopy(dst, Rect{3, 3, 3, 9}, src, Rect{0, 0, 10, 10});
  StretchCopy(dst, Rect{3, 3, 9, 3}, src, Rect{0, 0, 10, 10});
  EXPECT_EQ(dst, Bitmap32(10, 10));
}

// ---- Whole effects through the driver ----

using testing::EffectRun;
using testing::EffectRunOptions;
using testing::Line;
using testing::RunEffect;
using testing::TestPicture;

TEST(ZoomEffect, ZoomInFirstFrameThroughTheDriver) {
  const Bitmap32 oldPic = TestPicture(800, 600, 1), newPic = TestPicture(800, 600, 2);
  EffectRunOptions options;
  // The abort comes in the wait of frame 1 and one more step is still shown, which gives two
  // frames. Without the final frame the screen keeps the partial zoom for the checks below.
  options.abortInWaitOfFrame = 1;
  options.skipFinalFrame = true;
  const EffectRun run = RunEffect(103, oldPic, newPic, 200, options);
  EXPECT_EQ(run.Frames, 2);
  ASSERT_EQ(run.Lines.size(), 2u);
  EXPECT_EQ(run.Lines[0], Line("1", "work", {398, 298, 402, 302}, {398, 298, 402, 302}));
  EXPECT_EQ(run.Lines[1], Line("2", "work", {396, 297, 404, 303}, {396, 297, 404, 303}));
  // Outside the growing rectangle the old picture stays.
  EXPECT_EQ(run.Screen.At(0, 0), oldPic.At(0, 0));
  // Frame 2 is 8 by 6 pixels, so column 395 lies just outside it and (396, 297) is its first
  // pixel.
  EXPECT_EQ(run.Screen.At(395, 300), oldPic.At(395, 300));
  EXPECT_EQ(run.Screen.At(396, 297), newPic.At(0, 0));
}

TEST(ZoomEffect, ZoomFromLeftWorkedExampleThroughTheDriver) {
  const Bitmap32 oldPic = TestPicture(800, 600, 3), newPic = TestPicture(800, 600, 4);
  const EffectRun run = RunEffect(108, oldPic, newPic, 200);
  EXPECT_EQ(run.Frames, 200);
  ASSERT_EQ(run.Lines.size(), 201u);
  for (int k : {1, 77, 200})
    EXPECT_EQ(run.Lines[k - 1], Line(std::to_string(k), "work", {0, 0, 4 * k, 600}, {0, 0, 4 * k, 600}));
  EXPECT_EQ(run.Screen, newPic);
}

TEST(ZoomEffect, EveryEffectRunsNFramesAndEndsOnTheNewPicture) {
  testing::ExpectEffectsEndOnTheNewPicture(103, 114, {4, 37}, [](int, int n) { return n; }, 5);
}

// These effects have one, two and four pieces.
TEST(ZoomEffect, AbortDrawsOneMoreStep) { testing::ExpectAbortShowsOneMoreFrame({103, 112, 114}, 5, 7); }

}  // namespace
}  // namespace glimmer
