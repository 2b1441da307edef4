#include <gtest/gtest.h>

#include "gfx/Arith.h"
#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"
#include "gfx/PixelMath.h"
#include "gfx/RowBands.h"

namespace glimmer {
namespace {

TEST(ArithTest, RoundTiesToEvenAndMulDivRoundsHalfAway) {
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(3.5), 4);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(MulDiv(5, 7, 0), -1);
  EXPECT_EQ(Div(-7, 2), -3);
}

TEST(GeometryTest, ScalingToDevicePixelsCoversEveryPixel) {
  struct Case {
    Rect r;
    double ratio;
    Rect out;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1080}, 2.0, {0, 0, 3840, 2160}},
      {{3, 5, 7, 9}, 1.0, {3, 5, 7, 9}},
      {{1, 1, 3, 3}, 1.5, {1, 1, 5, 5}},          // 1.5 -> 1 and 4.5 -> 5: outward
      {{1, 1, 5, 5}, 0.5, {0, 0, 3, 3}},          // back to units: still covers the pixels
      {{-3, -3, 1, 1}, 0.5, {-2, -2, 1, 1}},
      {{0, 0, 0, 0}, 2.0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaleOutward(c.r, c.ratio), c.out) << c.r << " x" << c.ratio;
  EXPECT_EQ(ScaleLength(1920, 2.0), 3840);
  EXPECT_EQ(ScaleLength(1366, 1.25), 1708);  // 1707.5: ties to even
  EXPECT_EQ(ScaleLength(801, 1.5), 1202);   // 1201.5
}

TEST(Bitmap32Test, StartsZeroAndColoursConvert) {
  Bitmap32 b(3, 2);
  EXPECT_EQ(b.Stride(), 12);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.At(x, y), 0u);
  EXPECT_EQ(ColorToPixel(0x00112233), 0xFF332211u);
  EXPECT_EQ(PixelToColor(0xFF332211u), 0x00112233u);
}

TEST(Bitmap32Test, StretchCopyEqualSizesIsOneToOneAndClips) {
  Bitmap32 src(4, 4), dst(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.Set(x, y, static_cast<Pixel>(y * 4 + x + 1));
  StretchCopy(dst, Rect{2, 2, 6, 6}, src, Rect{0, 0, 4, 4});
  EXPECT_EQ(dst.At(2, 2), 1u);
  EXPECT_EQ(dst.At(3, 3), 6u);
  EXPECT_EQ(dst.At(1, 1), 0u);
  Bitmap32 big(8, 8);
  StretchCopy(big, Rect{0, 0, 8, 8}, src, Rect{0, 0, 4, 4});
  EXPECT_EQ(big.At(7, 7), 16u);
  EXPECT_EQ(big.At(1, 0), 1u);
}

}  // namespace
}  // namespace glimmer

namespace glimmer {
namespace {

Bitmap32 Numbered(int w, int h) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Set(x, y, static_cast<Pixel>(0xFF000000u | (y << 12) | (x + 1)));
  return b;
}

// Per-pixel model of the stretching copy: destination (x, y) takes source
// (srcLeft + (x - dstLeft) * sw div dw, ...) when both lie inside their bitmaps.
void ReferenceStretch(Bitmap32& dst, const Rect& dr, const Bitmap32& src, const Rect& sr) {
  if (dr.IsEmpty() || sr.IsEmpty()) return;
  for (int y = dr.Top; y < dr.Bottom; ++y)
    for (int x = dr.Left; x < dr.Right; ++x) {
      if (x < 0 || y < 0 || x >= dst.Width() || y >= dst.Height()) continue;
      int64_t sx = sr.Left + int64_t{x - dr.Left} * sr.Width() / dr.Width();
      int64_t sy = sr.Top + int64_t{y - dr.Top} * sr.Height() / dr.Height();
      if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height()) continue;
      dst.Set(x, y, src.At(static_cast<int>(sx), static_cast<int>(sy)));
    }
}

TEST(Bitmap32Test, StretchCopyMatchesPerPixelModel) {
  const Bitmap32 src = Numbered(13, 9);
  struct Case {
    Rect dst, src;
  };
  const Case cases[] = {
      {{0, 0, 26, 18}, {0, 0, 13, 9}},     // 2x enlargement
      {{0, 0, 5, 4}, {0, 0, 13, 9}},       // reduction
      {{-7, -3, 20, 12}, {0, 0, 13, 9}},   // destination partly outside
      {{2, 1, 17, 11}, {-4, -2, 10, 8}},   // source partly outside: those pixels stay
      {{0, 0, 13, 20}, {0, 0, 13, 9}},     // same width, taller
      {{0, 0, 30, 9}, {0, 0, 13, 9}},      // same height, wider
      {{3, 3, 8, 8}, {5, 5, 30, 30}},      // mostly outside the source
      {{0, 0, 19, 19}, {12, 8, 13, 9}},    // one pixel spread out
      {{0, 0, 19, 19}, {13, 0, 20, 9}},    // source entirely outside: nothing
  };
  for (const Case& c : cases) {
    Bitmap32 got(19, 19), want(19, 19);
    got.Clear(0x12345678u);
    want.Clear(0x12345678u);
    StretchCopy(got, c.dst, src, c.src);
    ReferenceStretch(want, c.dst, src, c.src);
    EXPECT_EQ(got, want) << "dst " << c.dst << " src " << c.src;
  }
}

// Large enough to be split into bands: each band starts its own run of
// repeated rows, and the bands together give the model's pixels.
TEST(Bitmap32Test, StretchCopyInBandsMatchesPerPixelModel) {
  const Bitmap32 src = Numbered(301, 203);
  const Rect cases[] = {
      {0, 0, 640, 480},    // enlarged both ways: rows repeat across band edges
      {-50, 7, 200, 470},  // reduced across, enlarged down, partly outside
      {3, 0, 640, 203},    // rows one to one
  };
  RowBands bands(3);
  for (const Rect& d : cases) {
    Bitmap32 got(640, 480), want(640, 480);
    got.Clear(0x12345678u);
    want.Clear(0x12345678u);
    StretchCopy(got, d, src, src.BoundsRect(), &bands);
    ReferenceStretch(want, d, src, src.BoundsRect());
    EXPECT_EQ(got, want) << "dst " << d;
  }
}

TEST(Bitmap32Test, StretchCopyWithinOneBitmapReadsTheOldPixels) {
  Bitmap32 b = Numbered(8, 8);
  const Bitmap32 before = b;
  Bitmap32 want = b;
  ReferenceStretch(want, Rect{0, 0, 8, 8}, before, Rect{2, 2, 6, 6});
  StretchCopy(b, Rect{0, 0, 8, 8}, b, Rect{2, 2, 6, 6});
  EXPECT_EQ(b, want);
}

TEST(Bitmap32Test, CopyRectOverlappingWithinOneBitmap) {
  for (Point shift : {Point{0, 2}, Point{0, -2}, Point{3, 1}, Point{-1, -3}}) {
    Bitmap32 b = Numbered(12, 12);
    const Bitmap32 before = b;
    CopyRect(b, 2 + shift.X, 3 + shift.Y, b, Rect{2, 3, 8, 9});
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) ASSERT_EQ(b.At(2 + shift.X + x, 3 + shift.Y + y), before.At(2 + x, 3 + y)) << shift;
  }
}

TEST(Bitmap32Test, FillRectClipsAndSetAlphaKeepsColour) {
  Bitmap32 b(4, 3);
  b.FillRect(Rect{-2, 1, 2, 9}, 0x80112233u);
  EXPECT_EQ(b.At(0, 1), 0x80112233u);
  EXPECT_EQ(b.At(1, 2), 0x80112233u);
  EXPECT_EQ(b.At(2, 1), 0u);
  EXPECT_EQ(b.At(0, 0), 0u);
  b.FillRect(Rect{3, 0, 2, 3}, 0xFFFFFFFFu);  // empty: nothing
  EXPECT_EQ(b.At(3, 0), 0u);
  b.SetAlpha(255);
  EXPECT_EQ(b.At(0, 1), 0xFF112233u);
  EXPECT_EQ(b.At(3, 0), 0xFF000000u);
}

TEST(Bitmap32Test, BlendConstantIsExactlyRoundedForEveryByteAndOpacity) {
  // src byte = x, dst byte = y in all four channels.
  // 259 columns: the vector loop and its scalar tail both see every value.
  Bitmap32 src(259, 256), base(259, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 259; ++x) {
      src.Set(x, y, static_cast<Pixel>(x & 0xFF) * 0x01010101u);
      base.Set(x, y, static_cast<Pixel>(y) * 0x01010101u);
    }
  int wrong = 0;
  for (int a = 0; a < 256; ++a) {
    Bitmap32 dst = base;
    BlendConstant(dst, 0, 0, src, src.BoundsRect(), static_cast<uint8_t>(a));
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 259; ++x)
        wrong += dst.At(x, y) != MixByte(x & 0xFF, y, a) * 0x01010101u;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(MixByte(255, 0, 128), 128u);  // 32640 / 255 = 128 exactly
  EXPECT_EQ(MixByte(1, 0, 128), 1u);      // 128 / 255 rounds up
  EXPECT_EQ(MixByte(1, 0, 127), 0u);      // 127 / 255 rounds down
}

TEST(Bitmap32Test, BlendsClipAndByAlphaKeepsDestinationAlpha) {
  Bitmap32 dst(3, 1), src(2, 1);
  dst.Clear(0x40000000u);
  src.Set(0, 0, 0xFFFFFFFFu);
  src.Set(1, 0, 0x80FF0000u);
  BlendByAlpha(dst, 1, 0, src, src.BoundsRect());
  EXPECT_EQ(dst.At(0, 0), 0x40000000u);
  EXPECT_EQ(dst.At(1, 0), 0x40FFFFFFu);
  EXPECT_EQ(dst.At(2, 0), 0x40800000u);  // red 255 * 128 / 255 = 128

  Bitmap32 d2(2, 2);
  BlendConstant(d2, -1, 1, src, src.BoundsRect(), 255);
  EXPECT_EQ(d2.At(0, 1), 0x80FF0000u);  // 255 copies, alpha included
  EXPECT_EQ(d2.At(1, 1), 0u);
  BlendConstant(d2, 0, 0, src, src.BoundsRect(), 0);
  EXPECT_EQ(d2.At(0, 0), 0u);
}

}  // namespace
}  // namespace glimmer

namespace glimmer {
namespace {

// SetSize zeroes whatever the buffer held before, whether it grows (fresh
// zero pages) or reuses its allocation; SetSizeUninit keeps the allocation.
TEST(Bitmap32Sizes, SetSizeIsZeroAfterReuseAndUninitKeepsTheBuffer) {
  // Below and above the size from which blocks are mapped on their own.
  for (const auto& [first, second] : {std::pair{8, 4}, std::pair{4, 8}, std::pair{600, 600}, std::pair{2000, 1500},
                                      std::pair{1400, 1448}, std::pair{1448, 3000}}) {
    Bitmap32 b;
    b.SetSizeUninit(first, first);
    b.Clear(0xDEADBEEFu);
    b.SetSize(second, second);
    ASSERT_EQ(b.Width(), second);
    for (int y = 0; y < second; y += 3)
      for (int x = 0; x < second; x += 3) ASSERT_EQ(b.At(x, y), 0u) << first << "->" << second;
  }
  Bitmap32 b(100, 100);
  const Pixel* bits = b.Bits();
  b.SetSizeUninit(50, 80);
  EXPECT_EQ(b.Bits(), bits);
  EXPECT_EQ(b.Width(), 50);
  EXPECT_EQ(b.CapacityBytes(), 100u * 100 * 4);
  b.ShrinkToFit();
  EXPECT_EQ(b.CapacityBytes(), 50u * 80 * 4);

  // A mapped block given back for a calloc'd one keeps the pixels.
  Bitmap32 big(2000, 1500);
  big.Set(7, 0, 0x12345678u);
  big.SetSizeUninit(10, 10);
  big.ShrinkToFit();
  EXPECT_EQ(big.At(7, 0), 0x12345678u);
  EXPECT_EQ(big.CapacityBytes(), 400u);
}

// Fresh bitmaps on either side of the fresh-pages size are zero, also when
// one of the same size was just written and freed (its memory may come back).
TEST(Bitmap32Sizes, AFreshBitmapIsZeroAfterAWrittenOneWasFreed) {
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{2048, 2047}, std::pair{2048, 2048}, std::pair{3840, 2160}}) {
    for (int round = 0; round < 2; ++round) {
      {
        Bitmap32 used;
        used.SetSizeUninit(w, h);
        used.Clear(0xDEADBEEFu);
      }
      const Bitmap32 fresh(w, h);
      for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 5) ASSERT_EQ(fresh.At(x, y), 0u) << w << "x" << h;
    }
  }
}

}  // namespace
}  // namespace glimmer
