#include <gtest/gtest.h>

#include <future>

#include "AppFixture.h"
#include "app/Prefetcher.h"
#include "package/Fixtures.h"

namespace glimmer::testing {
namespace {

PreparedPicture Tiny(int w) { return PreparedPicture(Bitmap32(w, 1), nullptr, w, 1); }

// A job that has not finished never holds up the caller: the result is
// simply not there yet, and asking again does not start a second job.
TEST(Prefetcher, ASlowJobNeverBlocksTheCaller) {
  Prefetcher prefetcher(true);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  int runs = 0;
  prefetcher.Start(4, [&, gate] {
    ++runs;
    gate.wait();
    return Tiny(7);
  });
  EXPECT_TRUE(prefetcher.Has(4));
  EXPECT_FALSE(prefetcher.Take(4).has_value());
  prefetcher.Start(4, [&] { return Tiny(1); });  // already under way
  EXPECT_FALSE(prefetcher.Take(5).has_value());
  release.set_value();
  prefetcher.Wait();
  EXPECT_FALSE(prefetcher.Running(4));
  std::optional<Prefetcher::Result> r = prefetcher.Take(4);
  ASSERT_TRUE(r && r->Picture);
  EXPECT_EQ(r->Picture->Picture().Width(), 7);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(prefetcher.Take(4).has_value());  // taken once
}

TEST(Prefetcher, FailuresAreHandedOverAndUnthreadedJobsRunWhenTaken) {
  for (bool threaded : {true, false}) {
    Prefetcher prefetcher(threaded);
    int runs = 0;
    prefetcher.Start(1, [&]() -> PreparedPicture {
      ++runs;
      throw std::runtime_error("broken");
    });
    prefetcher.Wait();
    EXPECT_EQ(runs, threaded ? 1 : 0);
    std::optional<Prefetcher::Result> r = prefetcher.Take(1);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->Picture.has_value());
    EXPECT_TRUE(r->Error != nullptr);
    EXPECT_EQ(runs, 1);
    // A job for another item replaces one whose result was never taken.
    prefetcher.Start(2, [] { return Tiny(2); });
    prefetcher.Start(3, [] { return Tiny(3); });
    prefetcher.Wait();
    EXPECT_FALSE(prefetcher.Take(2).has_value());
    EXPECT_EQ(prefetcher.Take(3)->Picture->Picture().Width(), 3);
  }
}

// The worker yields to the threads that draw frames: its job runs at
// background priority, and the caller's own priority is left as it was.
TEST(Prefetcher, TheWorkerRunsAtBackgroundPriorityAndTheCallerDoesNot) {
  const int callerBefore = ThisThreadNice();
  Prefetcher prefetcher(true);
  int jobNice = -100;
  prefetcher.Start(1, [&] {
    jobNice = ThisThreadNice();
    return Tiny(1);
  });
  prefetcher.Wait();
  EXPECT_GE(jobNice, kBackgroundNice);
  EXPECT_EQ(ThisThreadNice(), callerBefore);
  // The next job has a fresh worker, as low as the first.
  jobNice = -100;
  prefetcher.Start(2, [&] {
    jobNice = ThisThreadNice();
    return Tiny(2);
  });
  prefetcher.Wait();
  EXPECT_GE(jobNice, kBackgroundNice);
}

// Runs the slideshow for a number of ticks and lists the items shown. With
// the worker, each tick finds the next picture ready (the test waits for the
// worker between ticks, as the display time would).
std::vector<int> ShownItems(const PackageContent& p, bool threaded, int ticks) {
  PackageContent plain = p;
  plain.ExtraData[kEffectText].clear();
  SaverUnderTest s({"/s"}, WritePackageFile(plain), 800, 600, {}, threaded);
  s.Window->Create();
  auto onScreen = [&] { return PaletteIndex(s.Form.Image32().Screen().At(400, 300)); };
  std::vector<int> shown{onScreen()};
  for (int i = 0; i < ticks; ++i) {
    s.Window->WaitForPrefetch();
    EXPECT_TRUE(s.ItemTimer().Fire());
    EXPECT_GT(s.ItemTimer().Interval(), 10u);  // never a wait for the picture
    shown.push_back(onScreen());
    EXPECT_GE(shown.back(), 0);
  }
  return shown;
}

TEST(Prefetch, KeepsTheExactOrderOfEveryOrderMode) {
  struct Case {
    int Order;
    bool FirstOnce;
    int Items;
  } cases[] = {{0, false, 4}, {0, true, 4}, {1, false, 5}, {1, true, 5}, {2, false, 5}, {2, true, 5}, {1, false, 2}};
  for (const Case& c : cases) {
    PackageContent p = PicturePackage(c.Items);
    p.Trailer.DisplayOrder = c.Order;
    p.Trailer.FirstItemOnce = c.FirstOnce;
    const std::vector<int> inline_ = ShownItems(p, false, 14);
    const std::vector<int> threaded = ShownItems(p, true, 14);
    EXPECT_EQ(threaded, inline_) << "order " << c.Order << " first once " << c.FirstOnce;
    if (c.Order == 0) {
      for (size_t i = 1; i < threaded.size(); ++i) {
        const int n = c.Items;
        const int expected = c.FirstOnce ? 1 + static_cast<int>((i - 1) % (n - 1)) : static_cast<int>(i % n);
        EXPECT_EQ(threaded[i], expected) << i;
      }
    }
    if (c.FirstOnce) {
      EXPECT_EQ(std::count(threaded.begin(), threaded.end(), 0), 1);
    }
  }
}

// The worker's failure reaches the tick that wanted the item: nothing new is
// shown, the timer keeps its interval, and the item after it comes next.
TEST(Prefetch, ABrokenNextItemIsSkippedWithoutAStall) {
  PackageContent p = PicturePackage(3);
  p.Images[1].Data = {1, 2, 3, 4};
  p.ExtraData[kEffectText].clear();
  SaverUnderTest s({"/s"}, WritePackageFile(p), 800, 600, {}, true);
  s.Window->Create();
  s.Window->WaitForPrefetch();
  ASSERT_TRUE(s.ItemTimer().Fire());
  EXPECT_EQ(s.Form.Image32().Screen().At(400, 300), Palette(0));
  EXPECT_TRUE(s.ItemTimer().Enabled());
  EXPECT_EQ(s.ItemTimer().Interval(), 5000u);
  s.Window->WaitForPrefetch();
  ASSERT_TRUE(s.ItemTimer().Fire());
  EXPECT_EQ(s.Form.Image32().Screen().At(400, 300), Palette(2));
  EXPECT_TRUE(s.S.Messages.Boxes.empty());
}

// Pictures shown again come from the cache: one extraction per item while
// the budget holds them all.
TEST(Prefetch, APictureShownAgainComesFromTheCache) {
  PackageContent p = PicturePackage(3);
  p.ExtraData[kEffectText].clear();
  SaverUnderTest s({"/s"}, WritePackageFile(p), 800, 600, {}, true);
  s.Window->Create();
  for (int i = 0; i < 8; ++i) {
    s.Window->WaitForPrefetch();
    s.ItemTimer().Fire();
  }
  const PictureCache* cache = s.Window->Cache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->Count(), 3u);
  EXPECT_EQ(cache->UsedBytes(), 3u * 800 * 600 * 4);  // each at its drawn size
}

}  // namespace
}  // namespace glimmer::testing
