/*
 * Checks ComposeSlide by comparing whole frames for exact equality. Two tests rebuild the expected
 * frame from the separate drawing calls, in the order background, picture through its mask,
 * caption; the last one compares frames composed on two threads with frames composed alone. A
 * SlideDescription holds pointers to the background, picture and mask, so those bitmaps must
 * outlive each ComposeSlide call.
 */
#include "slides/SlideComposition.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "slides/Background.h"
#include "slides/Fitting.h"
#include "slides/TextOverlay.h"

namespace glimmer {
namespace {

// Not flat: every pixel differs from its neighbours, so a misplaced or
// mis-scaled copy shows.
Bitmap32 Pattern(int w, int h, uint32_t seed) {
  Bitmap32 b(w, h);
  // Red steps by 7 per column and green by 13 per row, both modulo 256. The factors are odd, so
  // neither repeats within 256 pixels, more than any size used here. The seed shifts red and green
  // only.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Set(x, y, 0xFF000000u | ((x * 7 + seed) & 0xFF) << 16 | ((y * 13 + seed) & 0xFF) << 8 | ((x ^ y) & 0xFF));
  return b;
}

// A horizontal ramp in the low byte: at width 40, column 0 gives 0, column 20 gives 127 and column
// 39 gives 248, so 255 is not reached.
Bitmap32 Mask(int w, int h) {
  Bitmap32 m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.Set(x, y, 0xFF000000u | static_cast<uint32_t>((x * 255) / w));
  return m;
}

SlideCaption Caption(bool lineByLine) {
  SlideCaption c;
  c.Text = "Harbour at dusk\r\nsecond line";
  c.TextColor = 0x00FFEE;
  c.BoxColor = 0x202020;
  c.Size = 18;
  c.Style = kTextBold | kTextUnderline;
  c.Margin = 4;
  c.Position = 3;
  c.LineByLine = lineByLine;
  c.Shadow = true;
  return c;
}

// The slide as the loader composed it before: the background frame copied
// (cleared first where it does not cover), the picture through its mask,
// then the caption on the screen's size.
Bitmap32 ComposedStepByStep(const Bitmap32& background, int w, int h, const Bitmap32& picture, const Bitmap32* mask,
                            const Rect& target, const SlideCaption& c) {
  Bitmap32 frame(w, h);
  frame.Clear(0x12345678u);  // a reused buffer's leftovers
  // With equal sizes the copy below overwrites every leftover pixel, so only a background of
  // another size needs the clear.
  if (background.Width() != w || background.Height() != h) frame.Clear();
  CopyRect(frame, 0, 0, background, background.BoundsRect());
  ComposePicture(picture, frame, target, mask);
  DrawTextOverlay(frame, c.Text, c.TextColor, c.BoxColor, c.Font, c.Size, c.Style, c.Margin, c.Position, c.NoBox,
                  c.LineByLine, c.Shadow, c.ScreenWidth, c.ScreenHeight);
  return frame;
}

TEST(SlideComposition, EqualsTheStepByStepComposition) {
  const Bitmap32 picture = Pattern(160, 90, 3);
  const Bitmap32 mask = Mask(40, 30);
  struct Case {
    const char* Name;
    int BackgroundW, BackgroundH;  // the background frame; smaller than the frame leaves black
    bool WithMask;
    Rect Target;
    bool LineByLine;
    int ScreenW, ScreenH;
  } cases[] = {
      {"same size, opaque", 320, 240, false, Rect{80, 75, 240, 165}, false, 0, 0},
      {"masked and scaled", 320, 240, true, Rect{-20, 10, 300, 190}, true, 0, 0},
      {"small background", 200, 100, false, Rect{0, 0, 320, 240}, false, 0, 0},
      {"caption placed on a larger screen", 320, 240, true, Rect{10, 10, 90, 55}, true, 640, 480},
  };
  for (const Case& c : cases) {
    Bitmap32 background(c.BackgroundW, c.BackgroundH);
    PaintGradient(background, GradientStyleTable(3), 0x102030, background.BoundsRect(), 0xF0E0D0);
    SlideCaption caption = Caption(c.LineByLine);
    caption.ScreenWidth = c.ScreenW;
    caption.ScreenHeight = c.ScreenH;
    SlideDescription slide;
    slide.Background.Start = &background;
    slide.Picture = &picture;
    slide.Mask = c.WithMask ? &mask : nullptr;
    slide.Target = c.Target;
    slide.Caption = caption;
    Bitmap32 frame;
    frame.SetSizeUninit(320, 240);
    // Differs from the filler in ComposedStepByStep, so a pixel that either path leaves unwritten
    // shows up as a mismatch.
    frame.Clear(0x87654321u);
    ComposeSlide(slide, frame);
    EXPECT_TRUE(frame == ComposedStepByStep(background, 320, 240, picture, slide.Mask, c.Target, caption)) << c.Name;
  }
}

// The tool's slides start from opaque black, with the gradient over it
// when one is asked for.
TEST(SlideComposition, AFillThenAPaintedBackground) {
  Bitmap32 backgroundPicture = Pattern(30, 20, 9);
  for (int style : {1, 3, 7, 8}) {
    SlideDescription slide;
    // No Start frame is set and the buffer is uninitialised, so the fill has to supply every
    // starting pixel.
    slide.Background.Fill = 0xFF000000u;
    slide.Background.Paint = BackgroundPaint{GradientStyleTable(style), 0x0000FF, 0xFF0000, &backgroundPicture, 2, false};
    Bitmap32 frame;
    frame.SetSizeUninit(200, 150);
    ComposeSlide(slide, frame);
    Bitmap32 expected(200, 150);
    expected.Clear(0xFF000000u);
    PaintGradient(expected, GradientStyleTable(style), 0x0000FF, expected.BoundsRect(), 0xFF0000);
    DrawBackgroundPicture(expected, 200, 150, 2, backgroundPicture, false);
    EXPECT_TRUE(frame == expected) << style;
  }
}

// Slides composed on two threads at once, captions included (the font
// engine is shared), come out as they do one at a time.
TEST(SlideComposition, TwoThreadsAtOnceComposeIdenticalFrames) {
  const Bitmap32 picture = Pattern(200, 120, 5);
  const Bitmap32 mask = Mask(50, 30);
  Bitmap32 background(320, 240);
  PaintGradient(background, GradientStyleTable(2), 0x405060, background.BoundsRect(), 0x0A0B0C);
  // Odd variants use the mask and even ones draw the caption line by line. Each variant also has
  // its own target and font size; variant 5 gets Rect{15, 10, 265, 200} and size 17.
  auto describe = [&](int variant) {
    SlideDescription slide;
    slide.Background.Start = &background;
    slide.Picture = &picture;
    slide.Mask = variant % 2 ? &mask : nullptr;
    slide.Target = Rect{variant * 3, variant * 2, 260 + variant, 200};
    slide.Caption = Caption(variant % 2 == 0);
    slide.Caption.Size = 12 + variant;
    return slide;
  };
  constexpr int kVariants = 6;
  std::vector<Bitmap32> alone(kVariants);
  // The reference frames are finished before either thread starts.
  for (int v = 0; v < kVariants; ++v) {
    alone[v].SetSizeUninit(320, 240);
    ComposeSlide(describe(v), alone[v]);
  }
  std::vector<Bitmap32> together[2];
  auto run = [&](int thread) {
    for (int round = 0; round < 4; ++round)
      for (int v = 0; v < kVariants; ++v) {
        Bitmap32 frame;
        frame.SetSizeUninit(320, 240);
        // The second thread runs three variants ahead, so at equal steps one thread composes with
        // the mask and the other without.
        ComposeSlide(describe((v + thread * 3) % kVariants), frame);
        // Each thread appends only to its own vector, so no lock is needed; the vectors are read
        // after both joins.
        together[thread].push_back(std::move(frame));
      }
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();
  for (int t = 0; t < 2; ++t) {
    ASSERT_EQ(together[t].size(), 4u * kVariants);
    // Undoes the offset used when composing: for thread 1, frame 10 is (4 + 3) % 6, variant 1.
    for (size_t i = 0; i < together[t].size(); ++i)
      EXPECT_TRUE(together[t][i] == alone[(i % kVariants + t * 3) % kVariants]) << "thread " << t << " frame " << i;
  }
}

}  // namespace
}  // namespace glimmer
