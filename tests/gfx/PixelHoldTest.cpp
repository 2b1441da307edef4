#include "gfx/PixelHold.h"

#include <gtest/gtest.h>

#include <thread>

namespace glimmer {
namespace {

using std::chrono::milliseconds;

// Shown: drawn into as it stands. Replaced: waited for until the let-go.
TEST(PixelHold, OnlyAReplacedBufferIsWaitedFor) {
  int a = 0, b = 0;
  EXPECT_TRUE(WaitPixelsFree(&a, milliseconds(0)));
  HoldPixels(&a);
  EXPECT_TRUE(WaitPixelsFree(&a, milliseconds(0))) << "the buffer shown now";
  ReplacedPixels(&a);
  EXPECT_FALSE(WaitPixelsFree(&a, milliseconds(1)));
  EXPECT_TRUE(WaitPixelsFree(&b, milliseconds(0))) << "a hold covers only its own memory";
  ReplacedPixels(&b);  // never held: nothing to wait for
  EXPECT_TRUE(WaitPixelsFree(&b, milliseconds(0)));
  LetGoPixels(&a);
  EXPECT_TRUE(WaitPixelsFree(&a, milliseconds(0)));
  HoldPixels(&a);  // shown again
  EXPECT_TRUE(WaitPixelsFree(&a, milliseconds(0)));
  LetGoPixels(&a);
}

// The let-go comes from another thread, as the compositor's release does
// on the main thread while the worker waits.
TEST(PixelHold, AWaiterWakesOnTheLetGo) {
  int a = 0;
  HoldPixels(&a);
  ReplacedPixels(&a);
  std::thread mainThread([&] { LetGoPixels(&a); });
  EXPECT_TRUE(WaitPixelsFree(&a, milliseconds(60000)));
  mainThread.join();
}

}  // namespace
}  // namespace glimmer
