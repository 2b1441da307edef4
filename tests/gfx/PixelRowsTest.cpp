#include "gfx/PixelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gfx/PixelMath.h"
#include "gfx/Resample.h"

namespace glimmer {
namespace {

TEST(PixelMath, Div255IsTheRoundedQuotientOverItsWholeRange) {
  for (uint32_t x = 0; x <= 255 * 255; ++x) ASSERT_EQ(Div255(x), (x + 127) / 255) << x;
}

TEST(PixelMath, MixPixelAndBlendColourMixEachByteAlone) {
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    const Pixel s = rng(), d = rng();
    const uint32_t a = rng() % 256;
    const Pixel mixed = MixPixel(s, d, a), blended = BlendColour(d, s, a);
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t expected = MixByte((s >> shift) & 0xFF, (d >> shift) & 0xFF, a);
      ASSERT_EQ((mixed >> shift) & 0xFF, expected) << std::hex << s << " " << d << " a " << a;
      ASSERT_EQ((blended >> shift) & 0xFF, shift == 24 ? d >> 24 : expected) << std::hex << s << " " << d;
    }
  }
}

// One row kernel run as `dst` over inputs `a` and `b` (b doubles as the mask)
// and a parameter; the vector path and its scalar twin must agree.
struct RowKernel {
  using Fn = std::function<void(Pixel* dst, const Pixel* a, const Pixel* b, size_t n, int param)>;
  const char* name;
  Fn vector, scalar;
  std::vector<int> params;
};

// The linear scaler's passes: a seven-row source from a and b, of a width
// that param sets, scaled to n pixels wide and 3 (a box reduction) or 5 (two
// taps) rows high; row 1 goes to dst.
RowKernel::Fn ScalerRow(bool vector) {
  return [vector](Pixel* d, const Pixel* a, const Pixel* b, size_t n, int param) {
    if (n == 0) return;
    const int sw = std::clamp(static_cast<int>(n) * param / 8, 1, 45);
    Bitmap32 src(sw, 7);
    for (int y = 0; y < 7; ++y) std::copy(a + y % 4, a + y % 4 + sw, src.Row(y));
    std::copy(b, b + sw, src.Row(3));
    const Rect rect{0, 0, static_cast<int>(n), param % 2 ? 3 : 5};
    LinearScaler scaler(src, rect, rect);
    vector ? scaler.ScaleRow(1, d) : scaler.ScaleRowScalar(1, d);
  };
}

TEST(PixelRows, VectorPathsMatchTheirScalarTwinsOnEveryWidthAndAlignment) {
  const RowKernel kernels[] = {
      {"LinearScaler", ScalerRow(true), ScalerRow(false), {1, 3, 8, 13, 16, 21, 40}},
      {"MixRow", [](Pixel* d, const Pixel* a, const Pixel*, size_t n, int p) { MixRow(d, a, n, p); },
       [](Pixel* d, const Pixel* a, const Pixel*, size_t n, int p) { MixRowScalar(d, a, n, p); },
       {0, 1, 77, 128, 254, 255}},
      {"MixOpaqueRow", [](Pixel* d, const Pixel* a, const Pixel* b, size_t n, int p) { MixOpaqueRow(d, a, b, n, p); },
       [](Pixel* d, const Pixel* a, const Pixel* b, size_t n, int p) { MixOpaqueRowScalar(d, a, b, n, p); },
       {-5, 0, 1, 100, 254, 255, 300}},
      {"MixOverBlackRow", [](Pixel* d, const Pixel* a, const Pixel*, size_t n, int p) { MixOverBlackRow(d, a, n, p); },
       [](Pixel* d, const Pixel* a, const Pixel*, size_t n, int p) { MixOverBlackRowScalar(d, a, n, p); },
       {-1, 0, 3, 128, 255, 256}},
      {"BlendThroughMaskRow",
       [](Pixel* d, const Pixel* a, const Pixel* b, size_t n, int p) { BlendThroughMaskRow(d, a, b, n, p != 0); },
       [](Pixel* d, const Pixel* a, const Pixel* b, size_t n, int p) { BlendThroughMaskRowScalar(d, a, b, n, p != 0); },
       {0, 1}},
      {"FillRow", [](Pixel* d, const Pixel*, const Pixel*, size_t n, int p) { FillRow(d, n, 0x01234567u * p); },
       [](Pixel* d, const Pixel*, const Pixel*, size_t n, int p) { FillRowScalar(d, n, 0x01234567u * p); },
       {1, 3}},
  };
  std::mt19937 rng(11);
  constexpr size_t kMaxWidth = 41, kPad = 16;  // the scaler reads up to 3 + 3 + 45 pixels of a row
  auto randomRow = [&] {
    std::vector<Pixel> v(kMaxWidth + kPad);
    for (Pixel& p : v) p = rng();
    // Mask bytes at the ends of their range as well.
    v[1] = 0;
    v[2] = 0xFFFFFFFFu;
    return v;
  };
  for (const RowKernel& k : kernels) {
    for (int param : k.params) {
      for (size_t width = 0; width <= kMaxWidth; ++width) {
        // Every offset of each row within a 16-byte vector.
        for (size_t offset = 0; offset < 4; ++offset) {
          const std::vector<Pixel> a = randomRow(), b = randomRow(), start = randomRow();
          std::vector<Pixel> vec = start, sca = start;
          k.vector(vec.data() + offset, a.data() + (offset + 1) % 4, b.data() + (offset + 2) % 4, width, param);
          k.scalar(sca.data() + offset, a.data() + (offset + 1) % 4, b.data() + (offset + 2) % 4, width, param);
          ASSERT_EQ(vec, sca) << k.name << " param " << param << " width " << width << " offset " << offset;
        }
      }
    }
  }
}

}  // namespace
}  // namespace glimmer
