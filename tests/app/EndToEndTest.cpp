// The real player under a virtual X server (Xvfb), started by the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "AppFixture.h"
#include "PlayerOnXvfb.h"

namespace glimmer::testing {
namespace {

namespace fs = std::filesystem;
using Clock = SteadyClock;

#ifdef GLIMMER_HAVE_X11

// Pictures of 1280 x 720 fill the screen exactly.
PackageContent ScreenSizedPackage() {
  PackageContent c = PicturePackage(0);
  c.Trailer.Seconds = 1;
  c.ExtraData[kExitlinkText] = "https://example.com/bye";
  for (int i = 0; i < 3; ++i) {
    ImageItem item;
    item.Entry.Ext = ExtField::Of(".png");
    Bitmap32 b(1280, 720);
    b.Clear(Palette(i));
    item.Data = EncodePng(b);
    c.Images.push_back(item);
  }
  return c;
}

TEST_F(PlayerOnXvfb, SaverShowsPicturesThroughEffectsAndEndsOnAKey) {
  const std::string saver = MakeSaver(ScreenSizedPackage());
  Child player({saver, "/s"}, Env());
  // The first picture full screen, at once.
  ASSERT_TRUE(WaitForScreen([](const Bitmap32& s) { return s.At(2, 2) == Palette(0) && s.At(1277, 717) == Palette(0) && s.At(640, 360) == Palette(0); },
                            std::chrono::seconds(15)))
      << "the first picture did not fill the screen";
  // A later picture arrives, and on the way a frame that is neither (the fade).
  bool sawBlend = false;
  ASSERT_TRUE(WaitForScreen(
      [&](const Bitmap32& s) {
        const Pixel p = s.At(640, 360);
        if (p != Palette(0) && p != Palette(1)) sawBlend = true;
        return p == Palette(1);
      },
      std::chrono::seconds(15)))
      << "no second picture";
  EXPECT_TRUE(sawBlend) << "the second picture did not arrive through an effect";
  ASSERT_TRUE(player.Running());
  Child key({"xdotool", "key", "space"}, Env());
  ASSERT_TRUE(key.WaitExit(std::chrono::seconds(10)));
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(10))) << "the saver did not end on a key press";
  EXPECT_EQ(player.ExitCode(), 0);
  EXPECT_EQ(Slurp((dir_ / "shell.log").string()), "https://example.com/bye\n");
  EXPECT_EQ(Slurp((dir_ / "messages.log").string()), "");
}

// The screen-saver daemon ends a saver with SIGTERM, often in the middle of
// an effect: the player closes as on input and leaves no temporary files.
TEST_F(PlayerOnXvfb, SaverEndsCleanlyOnSigterm) {
  const std::string saver = MakeSaver(ScreenSizedPackage());
  const fs::path tmp = dir_ / "tmp";
  fs::create_directories(tmp);
  std::vector<std::string> env = Env();
  env.push_back("TMPDIR=" + tmp.string());
  Child player({saver, "/s"}, env);
  ASSERT_TRUE(WaitForScreen([](const Bitmap32& s) { return s.At(640, 360) == Palette(0); }, std::chrono::seconds(15)))
      << "the first picture did not appear";
  ASSERT_EQ(PlayerTempFolders(tmp), 1) << "the player made no temporary folder";
  ASSERT_TRUE(WaitForScreen(
      [](const Bitmap32& s) {
        const Pixel p = s.At(640, 360);
        return p != Palette(0);
      },
      std::chrono::seconds(15)))
      << "no effect started";
  ASSERT_EQ(kill(player.Pid(), SIGTERM), 0);
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(10))) << "the saver did not end on SIGTERM";
  EXPECT_EQ(player.ExitCode(), 0);
  EXPECT_EQ(PlayerTempFolders(tmp), 0) << "the temporary folder was left behind";
  EXPECT_EQ(Slurp((dir_ / "shell.log").string()), "https://example.com/bye\n");
}

// The preview fills its host window and follows its size.
TEST_F(PlayerOnXvfb, PreviewDrawsIntoTheForeignWindowAtItsSize) {
  PackageContent c = ScreenSizedPackage();
  Bitmap32 preview(40, 30);
  preview.Clear(0xFF123456u);
  c.Preview = EncodeBmp(preview, 24);
  const std::string saver = MakeSaver(c);
  Display* dpy = display_->Dpy();
  Window host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 100, 100, 300, 200, 0, 0, 0xFFFFFF);
  XMapWindow(dpy, host);
  XSync(dpy, False);
  Child player({saver, "/p", std::to_string(host)}, Env());
  auto covers = [](int w, int h) {
    return [w, h](const Bitmap32& s) {
      return s.At(2, 2) == 0xFF123456u && s.At(w - 1, h - 1) == 0xFF123456u && s.At(w / 2, h / 2) == 0xFF123456u;
    };
  };
  ASSERT_TRUE(WaitForScreen(covers(300, 200), std::chrono::seconds(15), host, 300, 200))
      << "the preview picture did not fill the 300 x 200 host window";
  XResizeWindow(dpy, host, 420, 260);
  XSync(dpy, False);
  EXPECT_TRUE(WaitForScreen(covers(420, 260), std::chrono::seconds(10), host, 420, 260))
      << "the preview did not follow its host to 420 x 260";
  XDestroyWindow(dpy, host);
  XSync(dpy, False);
  EXPECT_TRUE(player.WaitExit(std::chrono::seconds(10))) << "the preview did not end with its host window";
  EXPECT_EQ(player.ExitCode(), 0);
}

TEST_F(PlayerOnXvfb, AFileWithoutAPackageShowsOneMessageAndEnds) {
  Child player({GLIMMER_PLAYER_PATH, "/s"}, Env());
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(20)));
  EXPECT_EQ(Slurp((dir_ / "messages.log").string()),
            "[Screen Saver] flags=16\n"
            "The screen saver can not run because of one of the following reasons:\r\n\r\n* The file is corrupted\r\n"
            "* Your computer is out of resources\r\n* Windows error\n--end--\n");
}

// Time from process start to the first picture on screen, for a small
// package and for one of 1,000 stored items (about 1 GB). Only the tables are
// read at start, so the two should differ by a few milliseconds. Slow to set
// up: runs when GLIMMER_MEASURE_STARTUP=1.
TEST_F(PlayerOnXvfb, StartUpTimeDoesNotGrowWithThePackage) {
  if (std::getenv("GLIMMER_MEASURE_STARTUP") == nullptr) GTEST_SKIP() << "set GLIMMER_MEASURE_STARTUP=1 to measure";
  auto measure = [&](int items, int side) {
    PackageContent c = PicturePackage(0);
    c.Trailer.Stretch = 1;  // the first picture covers the whole screen
    for (int i = 0; i < items; ++i) {
      ImageItem item;
      item.Entry.Ext = ExtField::Of(".bmp");
      item.Data = SolidBmp(side, side, Palette(i == 0 ? 0 : 1));
      item.Compress = false;
      c.Images.push_back(std::move(item));
    }
    const std::string saver = MakeSaver(c);
    c.Images.clear();
    const auto size = fs::file_size(saver);
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
      const auto start = Clock::now();
      Child player({saver, "/s"}, Env());
      bool shown = WaitForScreen([](const Bitmap32& s) { return s.At(0, 0) == Palette(0); }, std::chrono::seconds(30),
                                 0, 1, 1);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      EXPECT_TRUE(shown);
      times.push_back(ms);
      Child key({"xdotool", "key", "space"}, Env());
      key.WaitExit(std::chrono::seconds(10));
      player.WaitExit(std::chrono::seconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::sort(times.begin(), times.end());
    std::printf("start-up to first picture: %d items, %.1f MB file: median %.1f ms (min %.1f, max %.1f)\n", items,
                static_cast<double>(size) / 1e6, times[times.size() / 2], times.front(), times.back());
    fs::remove(saver);
    return times[times.size() / 2];
  };
  const double small = measure(10, 64);
  const double large = measure(1000, 580);
  EXPECT_LT(large, small + 200.0);
}

#else
TEST(PlayerOnXvfb, NeedsXlib) { GTEST_SKIP() << "built without Xlib: the end-to-end tests need it"; }
#endif

}  // namespace
}  // namespace glimmer::testing
