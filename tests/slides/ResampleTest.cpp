#include "gfx/Resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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
  // give black or white, a filter as wide as the reduction gives mid grey.
  Bitmap32 src(64, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) src.Set(x, y, x % 2 ? 0xFFFFFFFFu : 0xFF000000u);
  Bitmap32 dst(8, 1);
  DrawScaled(dst, Rect{0, 0, 8, 1}, src, ScaleMode::Copy);
  for (int x = 0; x < 8; ++x) {
    int v = dst.At(x, 0) & 0xFF;
    // At the ends the picture's edge cuts the filter's tail off, which
    // leaves an odd number of columns on one side.
    EXPECT_NEAR(v, 128, x == 0 || x == 7 ? 4 : 2) << x;
  }
}

// An independent model of the filter in double precision: per axis, an
// enlargement interpolates linearly between the two nearest pixels (edges
// held), a reduction by f = S/D weighs source pixel j by max(0, 1 - |j - c|/f)
// around the centre c = (d + 0.5) f - 0.5, over the pixels inside the source,
// normalised. One channel, values 0..1.
using Plane = std::vector<double>;

std::vector<std::vector<std::pair<int, double>>> ModelAxis(int S, int D) {
  std::vector<std::vector<std::pair<int, double>>> taps(D);
  const double f = double(S) / D;
  for (int d = 0; d < D; ++d) {
    const double c = (d + 0.5) * f - 0.5;
    if (S <= D) {
      const double p = std::clamp(c, 0.0, double(S - 1));
      const int i = std::min(int(std::floor(p)), S - 1);
      taps[d].push_back({i, 1.0 - (p - i)});
      if (i + 1 < S) taps[d].push_back({i + 1, p - i});
      continue;
    }
    double sum = 0;
    for (int j = std::max(0, int(std::floor(c - f))); j <= std::min(S - 1, int(std::ceil(c + f))); ++j) {
      const double w = std::max(0.0, 1.0 - std::abs(j - c) / f);
      if (w > 0) taps[d].push_back({j, w});
      sum += w;
    }
    for (auto& t : taps[d]) t.second /= sum;
  }
  return taps;
}

Plane ModelScale(const Plane& src, int sw, int sh, int dw, int dh) {
  const auto xs = ModelAxis(sw, dw);
  const auto ys = ModelAxis(sh, dh);
  Plane out(size_t(dw) * dh);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      double v = 0;
      for (auto [j, wy] : ys[y])
        for (auto [i, wx] : xs[x]) v += wy * wx * src[size_t(j) * sw + i];
      out[size_t(y) * dw + x] = v;
    }
  return out;
}

// A plane drawn into the blue channel of an opaque bitmap (others zero).
Bitmap32 ToBitmap(const Plane& p, int w, int h) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Set(x, y, 0xFF000000u | Pixel(std::lround(p[size_t(y) * w + x] * 255)));
  return b;
}

Plane Quantised(const Plane& p) {
  Plane q(p.size());
  for (size_t i = 0; i < p.size(); ++i) q[i] = std::lround(p[i] * 255) / 255.0;
  return q;
}

Bitmap32 Scaled(const Bitmap32& src, int dw, int dh) {
  Bitmap32 dst(dw, dh);
  DrawScaled(dst, Rect{0, 0, dw, dh}, src, ScaleMode::Copy);
  return dst;
}

// Standard deviation of the blue channel over a rectangle, on a 0..1 scale.
double StdDev(const Bitmap32& b, const Rect& r) {
  double sum = 0, sq = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      const double v = (b.At(x, y) & 0xFF) / 255.0;
      sum += v;
      sq += v * v;
    }
  const double n = double(r.Width()) * r.Height();
  return std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n)));
}

// Vertical stripes of period 2.4 pixels, like a fence or fabric in a photo.
Plane Stripes(int w, int h) {
  Plane p(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * x / 2.4);
  return p;
}

// Rings whose frequency rises from the centre to half a cycle per pixel at
// the corners' distance from the centre along the axes.
Plane ZonePlate(int w, int h) {
  Plane p(size_t(w) * h);
  const double rMax = std::max(w, h) / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
      p[size_t(y) * w + x] = 0.5 + 0.5 * std::cos(std::numbers::pi / 2 * (dx * dx + dy * dy) / rMax);
    }
  return p;
}

TEST(ResampleTest, ScaledPixelsFollowTheModelOfTheFilter) {
  struct Case {
    int sw, sh, dw, dh;
  } cases[] = {
      {600, 40, 324, 21},   // the 4K fit of a 6000x4000 photo, 1.85x
      {301, 211, 100, 70},  // about 3x both ways
      {97, 61, 13, 9},      // 7.5x and 6.8x: many taps per pixel
      {120, 80, 119, 79},   // barely reduced
      {80, 90, 160, 45},    // enlarged across, reduced down
      {90, 80, 45, 160},    // reduced across, enlarged down
      {40, 30, 97, 71},     // enlarged both ways
  };
  for (const Case& c : cases) {
    for (const auto& make : {ZonePlate, Stripes}) {
      const Plane src = Quantised(make(c.sw, c.sh));
      const Plane expected = ModelScale(src, c.sw, c.sh, c.dw, c.dh);
      const Bitmap32 got = Scaled(ToBitmap(src, c.sw, c.sh), c.dw, c.dh);
      double worst = 0, total = 0;
      for (int y = 0; y < c.dh; ++y)
        for (int x = 0; x < c.dw; ++x) {
          const double diff = std::abs(int(got.At(x, y) & 0xFF) - expected[size_t(y) * c.dw + x] * 255);
          worst = std::max(worst, diff);
          total += diff;
        }
      // 8-bit weights and a rounded intermediate row cost a little precision;
      // another filter (two taps, a box) misses by tens on the zone plate.
      EXPECT_LE(worst, 2.0) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
      EXPECT_LE(total / (c.dw * c.dh), 1.2) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
  }
}

TEST(ResampleTest, FineStripesReducedToFitBecomeEvenGrey) {
  // A 6000-wide photo fitted into 4K is reduced 1.85x: stripes of period 2.4
  // pixels are finer than the screen can show and must not beat into bands.
  const Bitmap32 src = ToBitmap(Stripes(6000, 40), 6000, 40);
  const Bitmap32 dst = Scaled(src, 3240, 22);
  EXPECT_LT(StdDev(dst, Rect{1000, 4, 2000, 18}), 0.03);
}

TEST(ResampleTest, ZonePlateKeepsCoarseRingsAndDropsTheUnshowable) {
  // Reduced 1.85x: the coarse rings at the centre fit the destination and
  // stay; the finest, near the edges (close to half a cycle per source pixel),
  // would alias into false rings and average out instead.
  const int w = 555, h = 555;
  const Bitmap32 dst = Scaled(ToBitmap(ZonePlate(w, h), w, h), 300, 300);
  EXPECT_GT(StdDev(dst, Rect{130, 130, 170, 170}), 0.25);
  EXPECT_LT(StdDev(dst, Rect{0, 130, 8, 170}), 0.03);
  EXPECT_LT(StdDev(dst, Rect{292, 130, 300, 170}), 0.03);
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
