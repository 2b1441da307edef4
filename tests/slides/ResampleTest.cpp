#include "gfx/Resample.h"

#include <gtest/gtest.h>

#include "gfx/PixelMath.h"

namespace glimmer {
namespace {

Bitmap32 Pattern(int w, int h) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.Set(x, y, 0xFF000000u | ((x * 37 + y * 11) & 0xFF) << 16 | (x * y & 0xFF));
  }
  return b;
}

TEST(ResampleTest, EqualSizeIsAnExactCopy) {
  Bitmap32 src = Pattern(37, 23);
  Bitmap32 dst(37, 23);
  DrawScaled(dst, Rect{0, 0, 37, 23}, src, ScaleMode::Copy);
  EXPECT_EQ(dst, src);
}

TEST(ResampleTest, UniformColourStaysUniformAtAnyScale) {
  const Pixel colour = 0xFF7F3AC1u;
  Bitmap32 src(97, 61);
  src.Clear(colour);
  const Rect targets[] = {{0, 0, 300, 200}, {0, 0, 45, 31}, {0, 0, 10, 7}, {0, 0, 1, 1}, {0, 0, 96, 3}};
  for (const Rect& r : targets) {
    Bitmap32 dst(r.Right, r.Bottom);
    DrawScaled(dst, r, src, ScaleMode::Copy);
    for (int y = 0; y < r.Bottom; ++y)
      for (int x = 0; x < r.Right; ++x) ASSERT_EQ(dst.At(x, y), colour) << r << " " << x << "," << y;
  }
}

TEST(ResampleTest, LargeReductionAveragesInsteadOfAliasing) {
  // Alternating black and white columns reduced 8x: a sampling filter would
  // give black or white, the box prefilter gives mid grey.
  Bitmap32 src(64, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) src.Set(x, y, x % 2 ? 0xFFFFFFFFu : 0xFF000000u);
  Bitmap32 dst(8, 1);
  DrawScaled(dst, Rect{0, 0, 8, 1}, src, ScaleMode::Copy);
  for (int x = 0; x < 8; ++x) {
    int v = dst.At(x, 0) & 0xFF;
    EXPECT_NEAR(v, 128, 2) << x;
  }
}

TEST(ResampleTest, EnlargementInterpolatesBetweenNeighbours) {
  Bitmap32 src(2, 1);
  src.Set(0, 0, 0xFF000000u);
  src.Set(1, 0, 0xFF0000FFu);
  Bitmap32 dst(8, 1);
  DrawScaled(dst, Rect{0, 0, 8, 1}, src, ScaleMode::Copy);
  EXPECT_EQ(dst.At(0, 0) & 0xFF, 0u);
  EXPECT_EQ(dst.At(7, 0) & 0xFF, 255u);
  for (int x = 0; x < 7; ++x) EXPECT_LE(dst.At(x, 0) & 0xFF, dst.At(x + 1, 0) & 0xFF);
  EXPECT_NEAR(int(dst.At(3, 0) & 0xFF), 96, 1);  // centre 3.5 / 4 - 0.5 = 0.375
}

TEST(ResampleTest, ClippedRowsMatchTheUnclippedDrawing) {
  Bitmap32 src = Pattern(50, 40);
  Bitmap32 whole(130, 90);
  DrawScaled(whole, Rect{0, 0, 130, 90}, src, ScaleMode::Copy);
  Bitmap32 part(60, 50);
  DrawScaled(part, Rect{-40, -20, 90, 70}, src, ScaleMode::Copy);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(part.At(x, y), whole.At(x + 40, y + 20)) << x << "," << y;
}

TEST(ResampleTest, ModesTreatAlphaAsDocumented) {
  Bitmap32 src(1, 1);
  src.Set(0, 0, 0x80FFFFFFu);
  Bitmap32 dst(1, 1);
  dst.Clear(0x40000000u);
  DrawScaled(dst, Rect{0, 0, 1, 1}, src, ScaleMode::Opaque);
  EXPECT_EQ(dst.At(0, 0), 0xFFFFFFFFu);
  dst.Clear(0x40000000u);
  DrawScaled(dst, Rect{0, 0, 1, 1}, src, ScaleMode::Colour);
  EXPECT_EQ(dst.At(0, 0), 0x40FFFFFFu);
  dst.Clear(0xFF000000u);
  DrawScaled(dst, Rect{0, 0, 1, 1}, src, ScaleMode::Blend);
  EXPECT_EQ(dst.At(0, 0), 0xFF808080u);
}

TEST(ResampleTest, BlendRoundsToNearest) {
  EXPECT_EQ(BlendColour(0xFF000000u, 0xFFFFFFFFu, 128), 0xFF808080u);
  EXPECT_EQ(BlendColour(0xFF102030u, 0xFFFFFFFFu, 0), 0xFF102030u);
  EXPECT_EQ(BlendColour(0x00102030u, 0xFFFFFFFFu, 255), 0x00FFFFFFu);
  EXPECT_EQ(MulDiv255(255, 255), 255u);
  EXPECT_EQ(MulDiv255(128, 255), 128u);
  EXPECT_EQ(MulDiv255(1, 127), 0u);
  EXPECT_EQ(MulDiv255(1, 128), 1u);
}

}  // namespace
}  // namespace glimmer
