// The MIT-SHM presenter against a real X server (Xvfb), on windows made here
// with Xlib; the application runs on the offscreen platform and only turns
// the presenter's socket notifier.
#include <QApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <vector>

#include "XvfbSupport.h"
#include "platform/qt/XcbFramePresenter.h"

#if defined(GLIMMER_HAVE_X11) && defined(GLIMMER_HAVE_XCB_SHM)
#include <X11/Xutil.h>

namespace glimmer {
namespace {

using testing::SteadyClock;
using testing::VirtualDisplay;

int argc = 1;
char name[] = "app_tests";
char* argv[] = {name, nullptr};
void App() {
  if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
}

// Turns the event loop until pred holds; false after 5 s.
bool SpinUntil(const std::function<bool()>& pred) {
  const auto end = SteadyClock::now() + std::chrono::seconds(5);
  while (!pred()) {
    if (SteadyClock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// 2048 x 1024: a block of shareable size.
constexpr int kFrameW = 2048;
constexpr int kFrameH = 1024;
constexpr int kWinW = 200;
constexpr int kWinH = 120;

class XcbFramePresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    if (!testing::OnPath("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    display_ = std::make_unique<VirtualDisplay>(320, 240);
    ASSERT_TRUE(display_->Ok());
    Display* dpy = display_->Dpy();
    window_ = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kWinW, kWinH, 0, 0, 0);
    XMapWindow(dpy, window_);
    XSync(dpy, False);
  }

  std::unique_ptr<XcbFramePresenter> MakePresenter() {
    return XcbFramePresenter::Create(display_->Name().c_str(), static_cast<uint32_t>(window_));
  }

  Bitmap32 Shot() { return display_->Grab(window_, kWinW, kWinH); }

  std::unique_ptr<VirtualDisplay> display_;
  Window window_ = 0;
};

Pixel Pattern(int x, int y) { return 0xFF000000u | static_cast<Pixel>((x * 7) << 16 | (y * 3) << 8 | ((x + y) & 0xFF)); }

// The window shows exactly the presented area, at the same place, and each
// read runs once, in the order of the presents.
TEST_F(XcbFramePresenterTest, ShowsTheAreaFromTheFramesMemoryAndReadsRunOnceInOrder) {
  std::unique_ptr<XcbFramePresenter> presenter = MakePresenter();
  ASSERT_NE(presenter, nullptr);
  Bitmap32 frame(kFrameW, kFrameH);
  frame.Clear(0xFF000000u);
  std::vector<int> reads;
  ASSERT_TRUE(presenter->Present(frame, frame.BoundsRect(), [&] { reads.push_back(0); }));
  ASSERT_TRUE(SpinUntil([&] { return reads.size() == 1; }));

  for (int y = 0; y < kWinH; ++y)
    for (int x = 0; x < kWinW; ++x) frame.Set(x, y, Pattern(x, y));
  const Rect area{30, 10, 150, 90};
  ASSERT_TRUE(presenter->Present(frame, area, [&] { reads.push_back(1); }));
  ASSERT_TRUE(presenter->Present(frame, Rect{0, 0, 10, 5}, [&] { reads.push_back(2); }));
  ASSERT_TRUE(SpinUntil([&] { return reads.size() == 3; }));

  const Bitmap32 shot = Shot();
  ASSERT_FALSE(shot.Empty());
  int wrong = 0;
  for (int y = 0; y < kWinH; ++y)
    for (int x = 0; x < kWinW; ++x) {
      const bool shown = (x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom) || (x < 10 && y < 5);
      if (shot.At(x, y) != (shown ? Pattern(x, y) : 0xFF000000u)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);

  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  presenter.reset();
  EXPECT_EQ(reads, (std::vector<int>{0, 1, 2}));
}

// Pixels without a memory file, or nothing to show: nothing starts.
TEST_F(XcbFramePresenterTest, RefusesSmallBitmapsAndEmptyAreas) {
  std::unique_ptr<XcbFramePresenter> presenter = MakePresenter();
  ASSERT_NE(presenter, nullptr);
  int reads = 0;
  Bitmap32 small(kWinW, kWinH);
  EXPECT_FALSE(presenter->Present(small, small.BoundsRect(), [&] { ++reads; }));
  Bitmap32 frame(kFrameW, kFrameH);
  EXPECT_FALSE(presenter->Present(frame, Rect{kFrameW, 0, kFrameW + 10, 10}, [&] { ++reads; }));
  EXPECT_FALSE(presenter->Present(frame, Rect{5, 5, 5, 50}, [&] { ++reads; }));
  presenter.reset();
  EXPECT_EQ(reads, 0);
}

TEST_F(XcbFramePresenterTest, IsNotMadeForAMissingWindowOrOneWithAlpha) {
  EXPECT_EQ(XcbFramePresenter::Create(display_->Name().c_str(), 0x7FFFFF), nullptr);
  Display* dpy = display_->Dpy();
  XVisualInfo info;
  if (!XMatchVisualInfo(dpy, DefaultScreen(dpy), 32, TrueColor, &info)) GTEST_SKIP() << "no 32-bit visual";
  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(dpy, DefaultRootWindow(dpy), info.visual, AllocNone);
  const Window argb = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 50, 50, 0, 32, InputOutput, info.visual,
                                    CWColormap | CWBorderPixel | CWBackPixel, &attributes);
  XSync(dpy, False);
  EXPECT_EQ(XcbFramePresenter::Create(display_->Name().c_str(), static_cast<uint32_t>(argb)), nullptr);
}

// Whatever happens to the window or the server, no one waits for ever on a
// read: errors, the presenter's end and a lost connection all run them.
TEST_F(XcbFramePresenterTest, ReadsRunWhenTheWindowTheServerOrThePresenterGoes) {
  Bitmap32 frame(kFrameW, kFrameH);
  int reads = 0;
  int started = 0;
  auto present = [&](XcbFramePresenter& p) {
    if (p.Present(frame, frame.BoundsRect(), [&] { ++reads; })) ++started;
  };

  std::unique_ptr<XcbFramePresenter> presenter = MakePresenter();
  ASSERT_NE(presenter, nullptr);
  XDestroyWindow(display_->Dpy(), window_);
  XSync(display_->Dpy(), False);
  present(*presenter);
  present(*presenter);
  EXPECT_EQ(started, 2);
  EXPECT_TRUE(SpinUntil([&] { return reads == 2; }));

  window_ = XCreateSimpleWindow(display_->Dpy(), DefaultRootWindow(display_->Dpy()), 0, 0, kWinW, kWinH, 0, 0, 0);
  XMapWindow(display_->Dpy(), window_);
  XSync(display_->Dpy(), False);
  presenter = MakePresenter();
  ASSERT_NE(presenter, nullptr);
  present(*presenter);
  present(*presenter);
  presenter.reset();
  EXPECT_EQ(reads, started);

  presenter = MakePresenter();
  ASSERT_NE(presenter, nullptr);
  present(*presenter);
  // Writes to the ended server fail instead of ending the test.
  signal(SIGPIPE, SIG_IGN);
  display_.reset();
  EXPECT_TRUE(SpinUntil([&] {
    const int before = started;
    present(*presenter);
    return started == before;
  })) << "a lost connection still takes frames";
  EXPECT_EQ(reads, started);
  presenter.reset();
  EXPECT_EQ(reads, started);
}

}  // namespace
}  // namespace glimmer

#endif
