/*
 * Checks BoxBlur against a slow model that averages every pixel's window directly. The model and
 * the blur start from the same pixels, and the results must match exactly on shapes down to a
 * single pixel. A second test blurs a black and white edge and looks at its properties instead of
 * exact values.
 */
#include <gtest/gtest.h>

#include "gfx/Blur.h"

namespace glimmer {
namespace {

// A brute-force box mean with edge pixels repeated: what one pass must give.
Bitmap32 ReferencePass(const Bitmap32& in, int r) {
  auto mean = [&](auto at, int count, int i) {
    uint32_t sum[4] = {};
    for (int k = i - r; k <= i + r; ++k) {
      const Pixel p = at(std::clamp(k, 0, count - 1));
      for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
    }
    Pixel out = 0;
    const uint32_t n = static_cast<uint32_t>(2 * r + 1);
    // Adding n / 2 before dividing rounds to the nearest value: with r = 1, n is 3, so a sum of 4
    // gives 1 and a sum of 5 gives 2.
    for (int c = 0; c < 4; ++c) out |= ((sum[c] + n / 2) / n) << (8 * c);
    return out;
  };
  Bitmap32 rows(in.Width(), in.Height()), out(in.Width(), in.Height());
  for (int y = 0; y < in.Height(); ++y)
    for (int x = 0; x < in.Width(); ++x) rows.Row(y)[x] = mean([&](int k) { return in.At(k, y); }, in.Width(), x);
  // The vertical pass reads the already rounded horizontal means, so rounding happens twice.
  // Averaging the whole square at once could differ by one and break the exact comparison.
  for (int y = 0; y < in.Height(); ++y)
    for (int x = 0; x < in.Width(); ++x) out.Row(y)[x] = mean([&](int k) { return rows.At(x, k); }, in.Height(), y);
  return out;
}

TEST(Blur, OnePassIsTheBoxMeanWithEdgesRepeatedOnEveryShape) {
  struct Case {
    int W, H, R;
  } cases[] = {{1, 1, 3}, {7, 1, 2}, {1, 9, 1}, {13, 11, 1}, {13, 11, 4}, {5, 4, 9}};
  for (const Case& c : cases) {
    Bitmap32 b(c.W, c.H);
    uint32_t v = 12345;
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) b.Row(y)[x] = v = v * 1664525u + 1013904223u;
    const Bitmap32 expected = ReferencePass(b, c.R);
    BoxBlur(b, c.R, 1);
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x)
        ASSERT_EQ(b.At(x, y), expected.At(x, y)) << c.W << "x" << c.H << " r" << c.R << " at " << x << "," << y;
  }
}

TEST(Blur, FlatAreasStayAndAnEdgeSpreadsEvenly) {
  Bitmap32 b(40, 3);
  b.FillRect(Rect{0, 0, 20, 3}, 0xFF000000u);
  b.FillRect(Rect{20, 0, 40, 3}, 0xFFFFFFFFu);
  BoxBlur(b, 3);
  EXPECT_EQ(b.At(0, 1), 0xFF000000u);
  EXPECT_EQ(b.At(39, 1), 0xFFFFFFFFu);
  for (int x = 1; x < 40; ++x) EXPECT_GE(b.At(x, 1) & 0xFF, b.At(x - 1, 1) & 0xFF) << x;  // no ringing
  EXPECT_NEAR(static_cast<int>((b.At(19, 1) & 0xFF) + (b.At(20, 1) & 0xFF)), 255, 2);  // symmetric about the edge
  Bitmap32 same = b;
  BoxBlur(same, 0);
  EXPECT_EQ(same.At(19, 1), b.At(19, 1));
}

}  // namespace
}  // namespace glimmer
