/*
 * Pins the fade arithmetic from the bottom up, then checks that whole effects show it. The first
 * tests fix the step size and, through it, which picture each frame uses and at what opacity. The
 * next compare the row blenders with a plain integer formula and check single composed frames. The
 * last group runs effects 115 (crossfade, sub 1) and 116 (fade to black, sub 2) through the driver
 * and compares the screen with the same compose function, so those tests rely on the earlier ones
 * for the pixel values.
 */
#include "trans/FadeFamily.h"

#include <gtest/gtest.h>

#include "gfx/PixelMath.h"
#include "gfx/PixelRows.h"
#include "trans/FamilyHarness.h"

#include <random>
#include <stdexcept>
#include <vector>

namespace glimmer {
namespace {

TEST(FadeSetup, StepSizes) {
  struct Case {
    int n, s;
  };
  // The expected values follow 765 / n rounded down, but never below 1: 765 / 382 gives 2, 765 /
  // 383 gives 1, and 5000 would give 0 without the lower limit.
  for (Case c : {Case{1, 765}, Case{4, 191}, Case{32, 23}, Case{200, 3}, Case{382, 2}, Case{383, 1}, Case{400, 1},
                 Case{5000, 1}})
    EXPECT_EQ(FadeStep(c.n), c.s) << "n " << c.n;
  // Zero steps has no step size, so it must throw and not divide.
  EXPECT_THROW(FadeStep(0), std::domain_error);
}

// The frames' layers: the values v = s, 2s, ... below 255.
std::vector<FadeLayer> Layers(int sub, int n) {
  std::vector<FadeLayer> out;
  const int s = FadeStep(n);
  // 255 itself is left out, since the final frame puts up the finished new picture. With n = 32, s
  // is 23 and the last v is 253, which makes 11 layers; with n = 1, s is 765 and there are none.
  for (int v = s; v < 255; v += s) out.push_back(FadeLayerAt(sub, v));
  return out;
}

TEST(FadeSetup, CrossfadeOpacities) {
  struct Case {
    int n;
    size_t frames;
    int first, last;
  };
  for (Case c : {Case{4, 1, 191, 191}, Case{32, 11, 23, 253}, Case{200, 84, 3, 252}, Case{400, 254, 1, 254}}) {
    const auto layers = Layers(1, c.n);
    // Must stop the test on failure, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(layers.size(), c.frames) << "n " << c.n;
    EXPECT_EQ(layers.front().Opacity, c.first);
    EXPECT_EQ(layers.back().Opacity, c.last);
    for (const FadeLayer& l : layers) EXPECT_TRUE(l.NewPicture);
  }
}

// While v is below 127 the old picture has opacity 255 - 2v; from there on the new one has 2(v -
// 127). With s = 23, v = 115 gives the old picture 25, and the next frame, v = 138, gives the new
// one 22.
TEST(FadeSetup, FadeToBlackOpacitiesForThePreview) {
  const auto layers = Layers(2, 32);
  const std::vector<int> oldOpacities = {209, 163, 117, 71, 25};
  const std::vector<int> newOpacities = {22, 68, 114, 160, 206, 252};
  ASSERT_EQ(layers.size(), 11u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_FALSE(layers[i].NewPicture);
    EXPECT_EQ(layers[i].Opacity, oldOpacities[i]);
  }
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_TRUE(layers[5 + i].NewPicture);
    EXPECT_EQ(layers[5 + i].Opacity, newOpacities[i]);
  }
}

TEST(FadeSetup, FadeToBlackOtherStepCounts) {
  const auto four = Layers(2, 4);
  ASSERT_EQ(four.size(), 1u);
  // The only frame is v = 191, already in the second half: 2 * (191 - 127) = 128.
  EXPECT_TRUE(four[0].NewPicture);
  EXPECT_EQ(four[0].Opacity, 128);

  const auto smooth = Layers(2, 200);  // s = 3
  ASSERT_EQ(smooth.size(), 84u);
  EXPECT_EQ(smooth.front().Opacity, 249);
  EXPECT_FALSE(smooth[41].NewPicture);  // v = 126
  EXPECT_EQ(smooth[41].Opacity, 3);
  EXPECT_TRUE(smooth[42].NewPicture);  // v = 129
  EXPECT_EQ(smooth[42].Opacity, 4);
  EXPECT_EQ(smooth.back().Opacity, 250);

  const auto slowest = Layers(2, 400);  // s = 1
  ASSERT_EQ(slowest.size(), 254u);
  EXPECT_EQ(slowest.front().Opacity, 253);
  EXPECT_EQ(slowest[125].Opacity, 3);  // v = 126
  // 255 - 2 * 127 would be 1, so this value shows that v = 127 already follows the second half's
  // formula. Which picture the layer names is not checked, as neither shows at opacity 0.
  EXPECT_EQ(slowest[126].Opacity, 0);  // v = 127: a black frame
  EXPECT_EQ(slowest[127].Opacity, 2);
  EXPECT_EQ(slowest.back().Opacity, 254);
}

uint32_t RoundedMix(uint32_t p, uint32_t b, uint32_t a) {
  // At most 255 * 255 = 65025, so doubling it below stays far inside 32 bits.
  const uint32_t x = p * a + b * (255 - a);
  // A half would need 2x to be an odd multiple of 255, but 2x is even. The blenders therefore have
  // one right answer and no tie rule to agree on.
  return (2 * x + 255) / 510;  // nearest; x/255 never lies halfway
}

TEST(FadeBlend, EveryColourChannelIsTheRoundedMixAndTheResultIsOpaque) {
  // Every channel value pair over a sweep of opacities, in vector and tail lanes.
  std::vector<Pixel> p, b;
  for (uint32_t i = 0; i < 256; ++i)
    for (uint32_t j = 0; j < 256; ++j) {
      // Alpha varies in both inputs as well, so an opaque result cannot simply have been carried
      // over from one of them.
      p.push_back(i | (j << 8) | ((255 - i) << 16) | (j << 24));
      b.push_back(j | (i << 8) | ((i ^ j) << 16) | ((255 - j) << 24));
    }
  p.resize(p.size() - 3);  // a tail that the vector loop leaves
  b.resize(p.size());
  std::vector<Pixel> out(p.size());
  for (int a : {0, 1, 2, 3, 23, 127, 128, 191, 253, 254, 255}) {
    MixOpaqueRow(out.data(), p.data(), b.data(), p.size(), a);
    for (size_t i = 0; i < p.size(); ++i) {
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t expected = RoundedMix((p[i] >> shift) & 0xFF, (b[i] >> shift) & 0xFF, a);
        ASSERT_EQ((out[i] >> shift) & 0xFF, expected) << "a " << a << " pixel " << i << " shift " << shift;
      }
      ASSERT_EQ(out[i] >> 24, 255u) << "a " << a << " pixel " << i;
    }
    MixOverBlackRow(out.data(), p.data(), p.size(), a);
    for (size_t i = 0; i < p.size(); ++i) {
      for (int shift = 0; shift < 24; shift += 8)
        ASSERT_EQ((out[i] >> shift) & 0xFF, RoundedMix((p[i] >> shift) & 0xFF, 0, a)) << "a " << a;
      ASSERT_EQ(out[i] >> 24, 255u) << "a " << a << " pixel " << i;
    }
  }
}

// Output and background are the same row here, so each background pixel must be read before its
// place is written. White at 51 over zero gives 255 * 51 / 255 = 51, or 0x33, in each colour
// channel.
TEST(FadeBlend, BlendMayWriteOverItsBackground) {
  std::vector<Pixel> p(9, 0xFFFFFFFFu), b(9, 0x00000000u);
  MixOpaqueRow(b.data(), p.data(), b.data(), b.size(), 51);
  for (Pixel x : b) EXPECT_EQ(x, 0xFF333333u);
}

Bitmap32 Random(int w, int h, uint32_t seed, Pixel alphaMask) {
  // One draw per pixel in a fixed order: equal seeds and sizes give equal colours whatever the
  // alpha mask, which the comparison of clear and opaque pictures depends on.
  std::mt19937 rng(seed);
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Set(x, y, (rng() & 0x00FFFFFFu) | alphaMask);
  return b;
}

TEST(FadeCompose, PicturesAlphaIsIgnored) {
  // Alpha bytes all 0 fade exactly like opaque pictures once made opaque.
  for (int sub : {1, 2}) {
    // 23 and 126 use the old picture in the fade to black, 127 is its black frame and 253 uses the
    // new picture.
    for (int v : {23, 126, 127, 253}) {
      Bitmap32 oldClear = Random(13, 7, 1, 0), newClear = Random(13, 7, 2, 0);
      Bitmap32 oldOpaque = Random(13, 7, 1, 0xFF000000u), newOpaque = Random(13, 7, 2, 0xFF000000u);
      MakeOpaque(newClear);
      if (sub == 2) MakeOpaque(oldClear);
      EXPECT_EQ(newClear, newOpaque);
      Bitmap32 a(13, 7), b(13, 7);
      ComposeFadeFrame(sub, v, a, sub == 2 ? oldClear : oldOpaque, newClear);
      ComposeFadeFrame(sub, v, b, oldOpaque, newOpaque);
      EXPECT_EQ(a, b) << "sub " << sub << " v " << v;
    }
  }
}

TEST(FadeCompose, FramesMixTheRightPictures) {
  Bitmap32 oldPic(5, 3), newPic(5, 3), work(5, 3);
  oldPic.Clear(0xFF0000FFu);  // blue
  newPic.Clear(0xFFFF0000u);  // red
  ComposeFadeFrame(1, 51, work, oldPic, newPic);
  // Red is 255 * 51 / 255 = 0x33 and blue keeps the other 204 parts, 0xCC.
  EXPECT_EQ(work.At(4, 2), 0xFF3300CCu);
  ComposeFadeFrame(2, 102, work, oldPic, newPic);  // old at 51 over black
  EXPECT_EQ(work.At(0, 0), 0xFF000033u);
  ComposeFadeFrame(2, 127, work, oldPic, newPic);  // opacity 0: black
  // The whole pixel is zero, alpha included, unlike MixOverBlackRow, which leaves alpha at 255
  // even at opacity 0.
  EXPECT_EQ(work.At(2, 1), 0u);
  ComposeFadeFrame(2, 153, work, oldPic, newPic);  // new at 52
  EXPECT_EQ(work.At(2, 1), 0xFF340000u);
}

// ---- Whole effects through the driver ----

using testing::EffectRun;
using testing::EffectRunOptions;
using testing::Line;
using testing::RunEffect;
using testing::TestPicture;

TEST(FadeEffect, FrameCountsAndWholeFramePublications) {
  const Bitmap32 oldPic = TestPicture(64, 48, 1), newPic = TestPicture(64, 48, 2);
  struct Case {
    int n, frames;
  };
  for (int effect : {115, 116}) {
    for (Case c : {Case{4, 1}, Case{32, 11}, Case{200, 84}, Case{383, 254}}) {
      const EffectRun run = RunEffect(effect, oldPic, newPic, c.n);
      EXPECT_EQ(run.Frames, c.frames) << "effect " << effect << " n " << c.n;
      // One publication per frame plus the final one; the loop below indexes by frame, so a wrong
      // count must stop here.
      ASSERT_EQ(run.Lines.size(), static_cast<size_t>(c.frames) + 1);
      for (int k = 1; k <= c.frames; ++k)
        ASSERT_EQ(run.Lines[k - 1], Line(std::to_string(k), "work", {0, 0, 64, 48}, {0, 0, 64, 48}));
      EXPECT_TRUE(run.SawFinal());
      EXPECT_EQ(run.Screen, newPic);
      // Every frame hands its buffer over; the harness's target gives back
      // one of other content, and the frames above are still the blends.
      EXPECT_EQ(run.Exchanges, c.frames);
    }
  }
}

TEST(FadeEffect, ScreenShowsTheBlendOfTheFrame) {
  const Bitmap32 oldPic = TestPicture(64, 48, 3), newPic = TestPicture(64, 48, 4);
  EffectRunOptions options;
  options.abortInWaitOfFrame = 2;  // the loop ends before frame 3
  // Without this the final frame would cover the blend that is to be compared.
  options.skipFinalFrame = true;
  // Crossfade, n = 32: frame 2 has the new picture at 46 over the old one.
  EffectRun run = RunEffect(115, oldPic, newPic, 32, options);
  EXPECT_EQ(run.Frames, 2);
  Bitmap32 expected(64, 48);
  ComposeFadeFrame(1, 46, expected, oldPic, newPic);
  EXPECT_EQ(run.Screen, expected);
  // Fade to black, n = 32: frame 2 has the old picture at 163 over black.
  run = RunEffect(116, oldPic, newPic, 32, options);
  ComposeFadeFrame(2, 46, expected, oldPic, newPic);
  EXPECT_EQ(run.Screen, expected);
  // Repeats the rounding by hand for one blue value, independently of ComposeFadeFrame: 163 is 255
  // - 2 * 46, and adding 127 before dividing by 255 rounds to nearest.
  EXPECT_EQ(run.Screen.At(10, 10) & 0xFF, ((oldPic.At(10, 10) & 0xFF) * 163 + 127) / 255);
}

TEST(FadeEffect, TransparentPicturesFadeLikeOpaqueOnes) {
  Bitmap32 oldPic = TestPicture(32, 24, 5), newPic = TestPicture(32, 24, 6);
  Bitmap32 oldClear = oldPic, newClear = newPic;
  for (Bitmap32* b : {&oldClear, &newClear})
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) b->Set(x, y, b->At(x, y) & 0x00FFFFFFu);
  for (int effect : {115, 116}) {
    EffectRunOptions options;
    // Frame 3 is v = 69: the crossfade mixes both pictures there, while the fade to black still
    // shows the old one, at 117.
    options.abortInWaitOfFrame = 3;
    options.skipFinalFrame = true;
    const EffectRun clear = RunEffect(effect, oldClear, newClear, 32, options);
    const EffectRun opaque = RunEffect(effect, oldPic, newPic, 32, options);
    EXPECT_EQ(clear.Screen, opaque.Screen) << "effect " << effect;
  }
}

TEST(FadeEffect, AbortEndsTheLoopBeforeTheNextFrame) {
  const Bitmap32 oldPic = TestPicture(40, 30, 7), newPic = TestPicture(40, 30, 8);
  for (bool skip : {false, true}) {
    EffectRunOptions options;
    options.abortInWaitOfFrame = 4;
    options.skipFinalFrame = skip;
    const EffectRun run = RunEffect(115, oldPic, newPic, 200, options);
    // The abort comes while frame 4 waits and no fifth frame starts, unlike the families held to
    // ExpectAbortShowsOneMoreFrame, which make one more.
    EXPECT_EQ(run.Frames, 4);
    EXPECT_EQ(run.SawFinal(), !skip);
    // At frame 4 the new picture is only at opacity 12, so the screen can equal it only if the
    // final frame was shown.
    EXPECT_EQ(run.Screen == newPic, !skip);
  }
}

}  // namespace
}  // namespace glimmer
