#include <gtest/gtest.h>

#include <random>

#include "platform/Random.h"
#include "slides/Fitting.h"
#include "slides/PictureCache.h"

namespace glimmer {
namespace {

// A w x h picture: 4 * w * h bytes.
PreparedPicture Picture(int w, int h, std::unique_ptr<Bitmap32> mask = nullptr) {
  return PreparedPicture(Bitmap32(w, h), std::move(mask), w * 2, h * 2);
}

TEST(PictureCache, EvictsTheLeastRecentlyShownFirst) {
  PictureCache cache(3 * 400);  // room for three 10 x 10 pictures
  cache.Insert(0, Picture(10, 10));
  cache.Insert(1, Picture(10, 10));
  cache.Insert(2, Picture(10, 10));
  ASSERT_NE(cache.Find(0), nullptr);  // 0 shown again: 1 is now the oldest
  cache.Insert(3, Picture(10, 10));
  EXPECT_TRUE(cache.Contains(0));
  EXPECT_FALSE(cache.Contains(1));
  EXPECT_TRUE(cache.Contains(2));
  EXPECT_TRUE(cache.Contains(3));
  // A picture of two slots pushes out the two shown longest ago.
  cache.Insert(4, Picture(20, 10));
  EXPECT_EQ(cache.Count(), 2u);
  EXPECT_TRUE(cache.Contains(3));
  EXPECT_TRUE(cache.Contains(4));
  EXPECT_EQ(cache.UsedBytes(), 1200u);
}

TEST(PictureCache, APictureLargerThanTheBudgetIsUsedButNotKept) {
  PictureCache cache(1000);
  cache.Insert(0, Picture(10, 10));
  auto big = cache.Insert(1, Picture(20, 20));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->Picture().Width(), 20);
  EXPECT_FALSE(cache.Contains(1));
  EXPECT_TRUE(cache.Contains(0));  // nothing was evicted for it
  EXPECT_EQ(cache.UsedBytes(), 400u);
}

TEST(PictureCache, NeverExceedsItsBudgetAndCountsMasks) {
  std::mt19937 rng(7);
  for (size_t budget : {size_t{0}, size_t{500}, size_t{4096}, size_t{30000}}) {
    PictureCache cache(budget);
    for (int i = 0; i < 400; ++i) {
      const int key = static_cast<int>(rng() % 12);
      if (rng() % 3 == 0 && cache.Find(key)) continue;
      const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
      auto mask = rng() % 2 ? std::make_unique<Bitmap32>(w / 2 + 1, h / 2 + 1) : nullptr;
      const size_t bytes = static_cast<size_t>(w) * h * 4 + (mask ? mask->CapacityBytes() : 0);
      auto kept = cache.Insert(key, Picture(w, h, std::move(mask)));
      ASSERT_EQ(kept->Bytes(), bytes);
      ASSERT_LE(cache.UsedBytes(), budget) << budget << " step " << i;
      ASSERT_EQ(cache.Contains(key), bytes <= budget);
    }
    cache.Clear();
    EXPECT_EQ(cache.UsedBytes(), 0u);
  }
}

// Room made for a picture about to be prepared gives the memory of the
// picture it evicts to the next picture of that size: no fresh pages.
TEST(PictureCache, AnEvictedPicturesMemoryServesTheNextPictureOfItsSize) {
  constexpr int kW = 1024, kH = 1111;  // mapped blocks, a size no other test frees
  const size_t bytes = static_cast<size_t>(kW) * kH * 4;
  PictureCache cache(bytes);
  const Pixel* evicted = cache.Insert(0, Picture(kW, kH))->Picture().Bits();
  const size_t keptBefore = KeptPixelBytes();
  cache.Reserve(bytes);
  EXPECT_FALSE(cache.Contains(0));
  EXPECT_EQ(KeptPixelBytes(), keptBefore + bytes) << "kept, not given back to the system";
  const PreparedPicture next = Picture(kW, kH);
  EXPECT_EQ(next.Picture().Bits(), evicted);
  EXPECT_EQ(next.Picture().At(kW - 1, kH - 1), 0u);
}

// The size a picture is prepared at is that of the rectangle it is drawn
// into, whatever the random modes draw.
TEST(PictureTargetSize, IsTheSizeOfTheTargetRectangleInEveryMode) {
  class AnyRandom final : public Random {
   public:
    int Next(int n) override { return n > 0 ? static_cast<int>(engine() % static_cast<unsigned>(n)) : 0; }
    double NextReal() override { return 0; }
    void Reseed() override {}
    std::mt19937 engine{3};
  } random;
  const int pictures[][2] = {{6000, 4000}, {4000, 6000}, {800, 600}, {300, 1000}, {1, 1}, {3840, 2160}, {100, 50}};
  for (int mode = -1; mode <= 7; ++mode) {
    for (const auto& p : pictures) {
      const Rect r = PictureTargetRect(mode, 1920, 1080, p[0], p[1], random);
      const auto [w, h] = PictureTargetSize(mode, 1920, 1080, p[0], p[1]);
      EXPECT_EQ(w, r.Width()) << mode << " " << p[0] << "x" << p[1];
      EXPECT_EQ(h, r.Height()) << mode << " " << p[0] << "x" << p[1];
    }
  }
}

}  // namespace
}  // namespace glimmer

namespace glimmer {
namespace {

TEST(PictureCache, ReservingRoomEvictsTheLeastRecentlyShown) {
  PictureCache cache(1200);
  cache.Insert(0, PreparedPicture(Bitmap32(10, 10), nullptr, 10, 10));
  cache.Insert(1, PreparedPicture(Bitmap32(10, 10), nullptr, 10, 10));
  cache.Insert(2, PreparedPicture(Bitmap32(10, 10), nullptr, 10, 10));
  cache.Reserve(500);
  EXPECT_FALSE(cache.Contains(0));
  EXPECT_FALSE(cache.Contains(1));
  EXPECT_TRUE(cache.Contains(2));
  EXPECT_LE(cache.UsedBytes() + 500, cache.Budget());
}

}  // namespace
}  // namespace glimmer
