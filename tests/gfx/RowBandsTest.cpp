// Rows drawn in bands on several threads: every row once, errors come back
// to the caller, and a scaled drawing comes out byte for byte as it does on
// one thread.
#include "gfx/RowBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "gfx/Resample.h"

namespace glimmer {
namespace {

TEST(RowBands, EveryRowIsDrawnOnceInBandsOfNearlyEqualSize) {
  struct Case {
    int threads, top, bottom;
  };
  for (const Case c : {Case{1, 0, 10}, Case{2, 0, 2160}, Case{3, 5, 12}, Case{4, -3, 1}, Case{4, 7, 7}, Case{2, 0, 1}}) {
    RowBands bands(c.threads);
    EXPECT_EQ(bands.Threads(), c.threads);
    // Twice over: the pool is woken again for a second drawing.
    for (int round = 0; round < 2; ++round) {
      std::vector<std::atomic<int>> seen(static_cast<size_t>(std::max(c.bottom - c.top, 0)));
      std::atomic<int> calls{0};
      bands.Run(c.top, c.bottom, [&](int t, int b) {
        ++calls;
        EXPECT_LE(t, b);
        for (int y = t; y < b; ++y) ++seen[static_cast<size_t>(y - c.top)];
      });
      for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].load(), 1) << "row " << c.top + i;
      EXPECT_LE(calls.load(), c.threads);
      EXPECT_LE(calls.load(), std::max(c.bottom - c.top, 1));
    }
    for (int k = 0; k < c.threads; ++k) {
      const auto [t, b] = RowBands::Band(c.top, c.bottom, k, c.threads);
      const auto [t1, b1] = RowBands::Band(c.top, c.bottom, 0, c.threads);
      EXPECT_LE(std::abs((b - t) - (b1 - t1)), 1);
    }
  }
}

TEST(RowBands, AnErrorInAnyBandReachesTheCallerAfterAllBandsEnd) {
  for (int failing : {0, 1, 2}) {
    RowBands bands(3);
    std::atomic<int> ended{0};
    EXPECT_THROW(bands.Run(0, 30,
                           [&](int t, int) {
                             ++ended;
                             if (t / 10 == failing) throw std::runtime_error("band failed");
                           }),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), 3);
    // The pool still works afterwards.
    std::atomic<int> rows{0};
    bands.Run(0, 30, [&](int t, int b) { rows += b - t; });
    EXPECT_EQ(rows.load(), 30);
  }
}

Bitmap32 Pattern(int w, int h) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Set(x, y, static_cast<Pixel>((x * 7 + y * 3) & 0xFF) << 24 | static_cast<Pixel>((x * 37 + y * 11) & 0xFF) << 16 |
                      static_cast<Pixel>(x * y & 0xFF) << 8 | static_cast<Pixel>((x ^ y) & 0xFF));
  return b;
}

TEST(RowBands, ScaledDrawingsMatchTheOneThreadDrawingByteForByte) {
  struct Case {
    int srcW, srcH, dstW, dstH;
    Rect dstRect;
  };
  // Enlarged and reduced, odd sizes, partly outside the destination (as a
  // pan and zoom crop is), fewer rows than threads.
  const Case cases[] = {
      {97, 61, 203, 149, Rect{0, 0, 203, 149}},      {640, 360, 203, 117, Rect{0, 0, 203, 117}},
      {200, 100, 211, 107, Rect{-17, -9, 236, 121}}, {31, 3, 45, 3, Rect{-2, 0, 47, 3}},
      {120, 90, 64, 2, Rect{0, -40, 64, 50}},        {50, 50, 50, 50, Rect{0, 0, 50, 50}},
  };
  for (const Case& c : cases) {
    const Bitmap32 src = Pattern(c.srcW, c.srcH);
    for (ScaleMode mode : {ScaleMode::Copy, ScaleMode::Opaque, ScaleMode::Blend, ScaleMode::Colour}) {
      Bitmap32 one = Pattern(c.dstW, c.dstH);
      DrawScaled(one, c.dstRect, src, mode);
      for (int threads : {2, 3, 4}) {
        RowBands bands(threads);
        Bitmap32 many = Pattern(c.dstW, c.dstH);
        DrawScaled(many, c.dstRect, src, mode, &bands);
        ASSERT_EQ(0, std::memcmp(one.Bits(), many.Bits(), static_cast<size_t>(c.dstW) * c.dstH * 4))
            << c.srcW << "x" << c.srcH << " into " << c.dstW << "x" << c.dstH << ", mode " << static_cast<int>(mode)
            << ", " << threads << " threads";
      }
    }
  }
}

}  // namespace
}  // namespace glimmer
