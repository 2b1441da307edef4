#include <gtest/gtest.h>

#include "gfx/Arith.h"
#include "gfx/Bitmap32.h"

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
