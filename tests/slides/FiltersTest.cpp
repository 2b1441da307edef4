/*
 * Checks the pixel filters on small bitmaps and the decoding of slide masks. The grey rule is
 * tested as a bare formula, then on a whole bitmap, then through ApplyFilter, where the filter
 * number picks the work: 1 mirrors, 2 turns grey, and the other values tried leave the pixels
 * alone. Mask tests encode a bitmap in memory and decode it again, so they need no files on disk.
 */
#include "slides/Filters.h"

#include <gtest/gtest.h>

#include "gfx/ImageCodec.h"

namespace glimmer {
namespace {

struct GreyCase {
  uint8_t b, g, r;
  int expected;
};

// Blue weighs 0.3, green 0.6 and red 0.1, and an exact half goes to the even neighbour: blue 5
// gives 1.5 and so 2, red 5 gives 0.5 and so 0.
TEST(GrayscaleTest, GreyValues) {
  const GreyCase cases[] = {
      {255, 0, 0, 76},    // 76.5 -> even
      {0, 0, 255, 26},    // 25.5 -> even
      {0, 255, 0, 153},
      {255, 255, 255, 255},
      {0, 0, 0, 0},
      {1, 0, 0, 0},       // 0.3
      {0, 1, 0, 1},       // 0.6
      {5, 0, 0, 2},       // 1.5 -> 2
      {0, 0, 5, 0},       // 0.5 -> 0
      {0, 0, 15, 2},      // 1.5 -> 2
      {10, 20, 30, 18},   // 3 + 12 + 3
  };
  for (const auto& c : cases) {
    // The casts make a failure print numbers, since a uint8_t streams as a character.
    EXPECT_EQ(GreyValue(c.b, c.g, c.r), c.expected) << int(c.b) << "," << int(c.g) << "," << int(c.r);
  }
}

TEST(GrayscaleTest, BitmapBecomesGreyWithAlphaZero) {
  Bitmap32 b(3, 1);
  b.Set(0, 0, 0xFF0000FFu);  // blue 255
  b.Set(1, 0, 0x80FF0000u);  // red 255
  b.Set(2, 0, 0xFF00FF00u);  // green 255
  GrayscaleBitmap(b);
  // Blue 255 gives 76, or 0x4C in all three colours; the fourth byte ends as 0 whether it was 0xFF
  // or 0x80.
  EXPECT_EQ(b.At(0, 0), 0x004C4C4Cu);
  EXPECT_EQ(b.At(1, 0), 0x001A1A1Au);
  EXPECT_EQ(b.At(2, 0), 0x00999999u);
}

TEST(MirrorTest, RowReversedWithAllBytes) {
  Bitmap32 b(3, 2);
  b.Set(0, 0, 0x11111111u);
  b.Set(1, 0, 0x22222222u);
  b.Set(2, 0, 0x33333333u);
  b.Set(0, 1, 0x44444444u);
  MirrorBitmap(b);
  EXPECT_EQ(b.At(0, 0), 0x33333333u);
  EXPECT_EQ(b.At(1, 0), 0x22222222u);
  EXPECT_EQ(b.At(2, 0), 0x11111111u);
  EXPECT_EQ(b.At(2, 1), 0x44444444u);
  EXPECT_EQ(b.At(0, 1), 0u);

  Bitmap32 narrow(1, 3);
  narrow.Set(0, 1, 0xABCDEF01u);
  Bitmap32 copy = narrow;
  MirrorBitmap(narrow);
  EXPECT_EQ(narrow, copy);
}

TEST(ApplyFilterTest, DispatchesByValue) {
  Bitmap32 b(2, 1);
  b.Set(0, 0, 0xFF0000FFu);
  Bitmap32 original = b;
  for (int filter : {0, 3, -1, 255}) {
    ApplyFilter(b, filter);
    EXPECT_EQ(b, original) << filter;
  }
  ApplyFilter(b, 1);
  EXPECT_EQ(b.At(1, 0), 0xFF0000FFu);
  // Works on the mirrored result, so the blue pixel is now at x = 1.
  ApplyFilter(b, 2);
  EXPECT_EQ(b.At(1, 0), 0x004C4C4Cu);
}

TEST(MaskTest, FileNames) {
  EXPECT_EQ(MaskFileName(0), "SSMASK.bmp");
  EXPECT_EQ(MaskFileName(1), "SSMASK.png");
  EXPECT_EQ(MaskFileName(2), "SSMASK.gif");
  EXPECT_EQ(MaskFileName(7), "SSMASK.gif");
}

TEST(MaskTest, BmpBitsPerPixelFromHeader) {
  Bitmap32 b(2, 2);
  EXPECT_EQ(BmpBitsPerPixel(EncodeBmp(b, 24)), 24);
  EXPECT_EQ(BmpBitsPerPixel(EncodeBmp(b, 32)), 32);
  const uint8_t notBmp[40] = {'P', 'K'};
  EXPECT_EQ(BmpBitsPerPixel(notBmp), 0);
}

}  // namespace
}  // namespace glimmer

namespace glimmer {
namespace {

TEST(MaskTest, BmpMaskIsOpaqueUnless32Bit) {
  Bitmap32 source(2, 1);
  source.Set(0, 0, 0x00FFFFFFu);  // white, fourth byte 0
  source.Set(1, 0, 0x00000080u);
  const Bitmap32 mask24 = DecodeMask(EncodeBmp(source, 24), kMaskBmp);
  // A 24-bit file stores no fourth byte, so decoding has to supply 0xFF.
  EXPECT_EQ(mask24.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(mask24.At(1, 0), 0xFF000080u);
  // A 32-bit file keeps its fourth bytes: all 0 hides the picture entirely.
  const Bitmap32 mask32 = DecodeMask(EncodeBmp(source, 32), kMaskBmp);
  EXPECT_EQ(mask32.At(0, 0), 0x00FFFFFFu);
}

TEST(MaskTest, PngAndGifAreDrawnOverBlack) {
  Bitmap32 source(3, 1);
  source.Set(0, 0, 0xFFFFFFFFu);
  source.Set(1, 0, 0x00FFFFFFu);  // transparent: black
  source.Set(2, 0, 0x80FFFFFFu);  // half: grey
  const Bitmap32 png = DecodeMask(EncodePng(source), kMaskPng);
  EXPECT_EQ(png.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(png.At(1, 0), 0xFF000000u);
  EXPECT_EQ(png.At(2, 0), 0xFF808080u);
  Bitmap32 opaque(2, 2);
  opaque.Clear(0xFF0000FFu);
  const Bitmap32 gif = DecodeMask(EncodeGif(opaque), 7);  // any other format reads GIF
  EXPECT_EQ(gif.At(1, 1), 0xFF0000FFu);
  // The format argument picks the decoder, not the data: PNG bytes read as BMP must throw.
  EXPECT_THROW(DecodeMask(EncodePng(source), kMaskBmp), PictureError);
}

}  // namespace
}  // namespace glimmer
