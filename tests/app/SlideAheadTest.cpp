// The next slide is planned when its item is chosen and composed on the
// prefetch worker. With slides that draw random values (placement, renewed
// colours and gradient, effect) and a broken item, the worker must change
// only when the work is done: every screen equals the one the unthreaded
// loader shows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AppFixture.h"
#include "package/Fixtures.h"
#include "trans/TransThread.h"

namespace glimmer::testing {
namespace {

PackageContent RandomSlides(int order, bool firstOnce) {
  PackageContent p = PicturePackage(5);
  p.Trailer.DisplayOrder = order;
  p.Trailer.FirstItemOnce = firstOnce;
  p.Trailer.Stretch = 3;  // natural size at a random place
  p.Trailer.RenewBackground = 1;
  p.Trailer.RandomColors = 1;
  p.Trailer.RandomGradient = 1;
  p.Images[1].Entry.ItemStretch = 5;  // as 4, at random
  p.Images[2].Entry.Text.Set("Caption\r\nsecond line");
  p.Images[2].Entry.TextSize = 20;
  p.Images[2].Entry.TextShadow = 1;
  p.Images[3].Data = {1, 2, 3, 4};  // cannot be decoded
  p.Images[4].Entry.ItemStretch = 0;
  return p;
}

// What the screen shows after the start and after each of ticks slides.
// A tick that finds the next slide still being prepared only polls again
// (a short interval); the test keeps the main thread's queue going, where
// the place of a picture is drawn once the worker knows its size.
std::vector<Bitmap32> Screens(const PackageContent& p, bool threaded, int ticks) {
  SaverUnderTest s({"/s"}, WritePackageFile(p), 800, 600, {}, threaded);
  s.Window->Create();
  // Until the transition has ended and its handler has started the timer.
  auto settle = [&] {
    EXPECT_TRUE(s.Invoker.PumpUntil([&] { return !Trans().TransitionBusy.load() && s.ItemTimer().Enabled(); }));
  };
  settle();
  std::vector<Bitmap32> screens{s.Form.Image32().Screen()};
  for (int i = 0; i < ticks; ++i) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      s.Invoker.ProcessPending();
      EXPECT_TRUE(s.ItemTimer().Fire());
      if (s.ItemTimer().Interval() > 10u) break;
      EXPECT_TRUE(threaded) << "the unthreaded loader never polls";
      if (!threaded || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::yield();
    }
    EXPECT_GT(s.ItemTimer().Interval(), 10u) << "a slide that never came";
    settle();
    screens.push_back(s.Form.Image32().Screen());
  }
  EXPECT_TRUE(s.S.Messages.Boxes.empty());
  return screens;
}

TEST(SlideAhead, TheWorkerShowsWhatTheUnthreadedLoaderShowsInEveryOrder) {
  struct Case {
    int Order;
    bool FirstOnce;
  } cases[] = {{0, false}, {0, true}, {1, false}, {1, true}, {2, false}, {2, true}};
  for (const Case& c : cases) {
    const PackageContent p = RandomSlides(c.Order, c.FirstOnce);
    const std::vector<Bitmap32> unthreaded = Screens(p, false, 12);
    const std::vector<Bitmap32> threaded = Screens(p, true, 12);
    ASSERT_EQ(threaded.size(), unthreaded.size());
    int distinct = 0;
    for (size_t i = 0; i < threaded.size(); ++i) {
      EXPECT_TRUE(threaded[i] == unthreaded[i]) << "order " << c.Order << " first once " << c.FirstOnce << " screen " << i;
      if (i > 0 && !(unthreaded[i] == unthreaded[i - 1])) ++distinct;
    }
    // Random places and colours: the slides really differ.
    EXPECT_GE(distinct, 6) << "order " << c.Order;
  }
}

}  // namespace
}  // namespace glimmer::testing
