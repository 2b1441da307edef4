/*
 * Checks each row kernel by running it and its scalar twin on the same random pixels and requiring
 * identical output buffers. RowKernel gives kernels of different signatures one call shape, so the
 * same loops over parameter, width and offset serve them all. The first kernel test uses the
 * ordinary entry points. The parameterised suite repeats the blend kernels on each instruction set
 * and adds exhaustive byte coverage. The scalar code is the reference there, and only the
 * PixelMath tests compare results with separate arithmetic.
 */
#include "gfx/PixelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gfx/PixelMath.h"
#include "gfx/Resample.h"

namespace glimmer {
namespace {

TEST(PixelMath, Div255IsTheRoundedQuotientOverItsWholeRange) {
  // The range ends at 255 * 255, the largest product of two bytes. Adding 127 rounds to nearest:
  // 127 gives 0 and 128 gives 1, and no exact ties exist because 255 is odd.
  for (uint32_t x = 0; x <= 255 * 255; ++x) ASSERT_EQ(Div255(x), (x + 127) / 255) << x;
}

TEST(PixelMath, MixPixelAndBlendColourMixEachByteAlone) {
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    const Pixel s = rng(), d = rng();
    const uint32_t a = rng() % 256;
    // The two functions take source and destination in opposite orders. They should agree on the
    // three low bytes, while BlendColour leaves the destination's top byte as it was.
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
// that param sets (reduced up to 5x or enlarged), scaled to n pixels wide and
// 3 (reduced 2.3x), 5 (reduced 1.4x) or 9 (enlarged) rows high; row 1 goes to
// dst.
RowKernel::Fn ScalerRow(bool vector) {
  return [vector](Pixel* d, const Pixel* a, const Pixel* b, size_t n, int param) {
    if (n == 0) return;
    // The source width is param eighths of n, so 8 keeps the width, 1 enlarges about 8x and 40
    // reduces 5x. For n = 16 and param 21 it is 42. The clamp keeps at least one column when the
    // division gives 0, and caps the pixels read from a and b at 45.
    const int sw = std::clamp(static_cast<int>(n) * param / 8, 1, 45);
    Bitmap32 src(sw, 7);
    // Starting each row up to three pixels further into a makes neighbouring rows differ, so a
    // mix-up of rows shows in the output. Row 3 is then replaced by b.
    for (int y = 0; y < 7; ++y) std::copy(a + y % 4, a + y % 4 + sw, src.Row(y));
    std::copy(b, b + sw, src.Row(3));
    const int heights[] = {3, 5, 9};
    // The remainder picks the height, so params must not be negative. For example, 3 gives 3 rows,
    // 1 gives 5 and 8 gives 9. Row 1 exists in all of them.
    const Rect rect{0, 0, static_cast<int>(n), heights[param % 3]};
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
          // Both copies begin with the same pixels because some kernels also read their
          // destination. Comparing the whole vectors afterwards catches writes before or after the
          // row, not just wrong pixels in it.
          std::vector<Pixel> vec = start, sca = start;
          // The three offsets always differ: at offset 3 the destination starts at 3, a at 0 and b
          // at 1.
          k.vector(vec.data() + offset, a.data() + (offset + 1) % 4, b.data() + (offset + 2) % 4, width, param);
          k.scalar(sca.data() + offset, a.data() + (offset + 1) % 4, b.data() + (offset + 2) % 4, width, param);
          ASSERT_EQ(vec, sca) << k.name << " param " << param << " width " << width << " offset " << offset;
        }
      }
    }
  }
}

// The blend kernels on one instruction set, or (no isa) through the entry
// points that pick the widest this CPU runs.
struct KernelPath {
  const char* name;
  // Empty means the ordinary entry points, which also keeps SetUp from skipping the case.
  std::optional<RowIsa> isa;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KernelPath. Without it a failure would print the parameter as raw bytes.
void PrintTo(const KernelPath& path, std::ostream* os) { *os << path.name; }

// Takes the out-of-range values by copy and appends 0 to 255, so {-1, 256} becomes 258 parameters.
std::vector<int> EveryOpacity(std::vector<int> outside) {
  for (int a = 0; a < 256; ++a) outside.push_back(a);
  return outside;
}

// The lambdas capture isa by value because they outlive this call. BlendThroughMaskRow must stay
// last, since the exhaustive test fetches it with back().
std::vector<RowKernel> BlendKernels(std::optional<RowIsa> isa) {
  using P = Pixel*;
  using C = const Pixel*;
  return {
      {"MixRow",
       [isa](P d, C a, C, size_t n, int p) { isa ? MixRowOn(*isa, d, a, n, p) : MixRow(d, a, n, p); },
       [](P d, C a, C, size_t n, int p) { MixRowScalar(d, a, n, p); }, EveryOpacity({})},
      {"MixOpaqueRow",
       [isa](P d, C a, C b, size_t n, int p) { isa ? MixOpaqueRowOn(*isa, d, a, b, n, p) : MixOpaqueRow(d, a, b, n, p); },
       [](P d, C a, C b, size_t n, int p) { MixOpaqueRowScalar(d, a, b, n, p); }, EveryOpacity({-5, 256, 300})},
      {"MixOverBlackRow",
       [isa](P d, C a, C, size_t n, int p) { isa ? MixOverBlackRowOn(*isa, d, a, n, p) : MixOverBlackRow(d, a, n, p); },
       [](P d, C a, C, size_t n, int p) { MixOverBlackRowScalar(d, a, n, p); }, EveryOpacity({-1, 256})},
      {"BlendThroughMaskRow",
       [isa](P d, C a, C b, size_t n, int p) {
         isa ? BlendThroughMaskRowOn(*isa, d, a, b, n, p != 0) : BlendThroughMaskRow(d, a, b, n, p != 0);
       },
       [](P d, C a, C b, size_t n, int p) { BlendThroughMaskRowScalar(d, a, b, n, p != 0); }, {0, 1}},
  };
}

class BlendKernelPaths : public ::testing::TestWithParam<KernelPath> {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so instructions the CPU lacks are never
    // executed.
    if (GetParam().isa && !RowIsaSupported(*GetParam().isa)) GTEST_SKIP() << "this CPU lacks " << GetParam().name;
  }
};

TEST_P(BlendKernelPaths, MatchTheScalarTwinsAtEveryOpacityTailAndAlignment) {
  // The counts sit on and beside multiples of 8, 16, 32 and 64 pixels, to exercise full vectors,
  // leftovers and rows shorter than one vector.
  constexpr size_t kCounts[] = {0, 1, 7, 8, 15, 16, 17, 31, 33, 63, 64, 65, 1000};
  constexpr size_t kLongest = 1000, kPad = 16;
  std::mt19937 rng(29);
  auto randomRow = [&] {
    std::vector<Pixel> v(kLongest + kPad);
    for (Pixel& p : v) p = rng();
    return v;
  };
  std::vector<Pixel> a = randomRow(), b = randomRow(), start = randomRow();
  // Masks at the ends of their range too: blue 0 and 255, alpha 0 and 255.
  for (size_t i = 0; i < b.size(); i += 5) b[i] = (i / 5) % 2 ? 0xFFFFFFFFu : 0;
  // Runs second, so it overrides the loop above where they meet, as at index 30. Index 2 gets blue
  // 255 with alpha 0 and index 9 the reverse; the middle bytes stay.
  for (size_t i = 2; i < b.size(); i += 7) b[i] = (b[i] & 0x00FFFF00u) | ((i / 7) % 2 ? 0xFF000000u : 0xFFu);
  for (const RowKernel& k : BlendKernels(GetParam().isa)) {
    for (int param : k.params) {
      for (size_t count : kCounts) {
        // A different offset of each row within a 64-byte vector.
        for (size_t offset = 0; offset < kPad; offset += 5) {
          std::vector<Pixel> vec = start, sca = start;
          const Pixel* pa = a.data() + (offset + 3) % kPad;
          const Pixel* pb = b.data() + (offset + 9) % kPad;
          k.vector(vec.data() + offset, pa, pb, count, param);
          k.scalar(sca.data() + offset, pa, pb, count, param);
          ASSERT_EQ(vec, sca) << k.name << " param " << param << " count " << count << " offset " << offset;
        }
      }
    }
  }
}

// Every pair of bytes at every opacity: 65,536 byte pairs make a row of
// 16,384 pixels. For the mask blend, every blue and alpha byte of the mask.
TEST_P(BlendKernelPaths, AreExactForEveryByteCombination) {
  constexpr size_t kPixels = 65536 / 4;
  std::vector<Pixel> s(kPixels), d(kPixels);
  for (uint32_t c = 0; c < 65536; ++c) {
    // Four pairs share a pixel, one per byte lane. Pair 0x1234 lands in pixel 1165, lane 0, with
    // 0x34 in s and 0x12 in d. The OR relies on the vectors starting at zero.
    const size_t pixel = c / 4, shift = c % 4 * 8;
    s[pixel] |= (c & 0xFFu) << shift;
    d[pixel] |= (c >> 8) << shift;
  }
  const std::vector<RowKernel> kernels = BlendKernels(GetParam().isa);
  for (const RowKernel& k : kernels) {
    // The mask blend's parameter is a flag rather than an opacity, so it gets its own inputs
    // below.
    if (std::string(k.name) == "BlendThroughMaskRow") continue;
    for (int a = 0; a < 256; ++a) {
      std::vector<Pixel> vec = d, sca = d;
      k.vector(vec.data(), s.data(), d.data(), kPixels, a);
      k.scalar(sca.data(), s.data(), d.data(), kPixels, a);
      ASSERT_EQ(vec, sca) << k.name << " opacity " << a;
    }
  }
  std::vector<Pixel> mask(65536), picture(65536), frame(65536);
  std::mt19937 rng(31);
  for (uint32_t m = 0; m < 65536; ++m) {
    // The low byte of m becomes the mask's blue and the high byte its alpha: 0x1280 gives blue
    // 0x80 and alpha 0x12. The two middle bytes are random, and both paths must still agree.
    mask[m] = (m & 0xFFu) | (m >> 8) << 24 | (rng() & 0x00FFFF00u);
    picture[m] = rng();
    frame[m] = rng();
  }
  const RowKernel& blend = kernels.back();
  for (int maskAlpha : blend.params) {
    std::vector<Pixel> vec = frame, sca = frame;
    blend.vector(vec.data(), picture.data(), mask.data(), mask.size(), maskAlpha);
    blend.scalar(sca.data(), picture.data(), mask.data(), mask.size(), maskAlpha);
    ASSERT_EQ(vec, sca) << blend.name << " maskAlpha " << maskAlpha;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, BlendKernelPaths,
                         ::testing::Values(KernelPath{"Sse2", RowIsa::kSse2}, KernelPath{"Avx2", RowIsa::kAvx2},
                                           KernelPath{"Avx512", RowIsa::kAvx512}, KernelPath{"Widest", std::nullopt}),
                         [](const ::testing::TestParamInfo<KernelPath>& info) { return info.param.name; });

TEST(PixelRows, TheEntryPointsRunTheWidestInstructionSetTheCpuHas) {
  const RowIsa widest = WidestRowIsa();
  EXPECT_TRUE(RowIsaSupported(widest));
  EXPECT_TRUE(RowIsaSupported(RowIsa::kSse2));
  for (RowIsa isa : {RowIsa::kAvx2, RowIsa::kAvx512}) {
    // Depends on RowIsa listing its sets from narrowest to widest. Sets below the widest are not
    // checked here, apart from SSE2 above.
    if (isa > widest) {
      EXPECT_FALSE(RowIsaSupported(isa)) << static_cast<int>(isa);
    }
  }
}

}  // namespace
}  // namespace glimmer
