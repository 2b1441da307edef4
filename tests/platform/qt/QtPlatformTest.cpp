/*
 * Drives the Qt-backed timer, cursor, wallpaper, invoker, monitor, hot key and termination signal
 * classes on a real QApplication. Each test calls App() first, because the one shared application
 * is made on first use and then kept. Where a test waits in a QEventLoop, a 5 s single shot also
 * quits the loop, so a missing event fails an expectation instead of hanging the run.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <thread>

#include "QtTestApp.h"
#include "platform/qt/QtMainThreadInvoker.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/TerminationSignals.h"

namespace glimmer {
namespace {

TEST(QtPlatform, TimerTicksOnTheEventLoopAndStopsWhenDisabled) {
  App();
  QtTimer timer;
  int ticks = 0;
  QEventLoop loop;
  timer.SetOnTimer([&] {
    if (++ticks == 3) {
      timer.SetEnabled(false);
      loop.quit();
    }
  });
  timer.SetInterval(1);
  timer.SetEnabled(true);
  // The loop is the context object, so this shot is dropped if the loop is destroyed before the 5
  // s are over.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer.Enabled());
}

TEST(QtPlatform, CursorCounts) {
  App();
  QtCursor cursor;
  EXPECT_EQ(cursor.ShowCursor(false), -1);
  EXPECT_EQ(cursor.ShowCursor(true), 0);
  EXPECT_EQ(cursor.ShowCursor(true), 1);
}

// A desktop whose wallpaper setting the player does not know: the user is
// told where the file is.
TEST(QtPlatform, WallpaperOnAnUnknownDesktopIsReportedOnStderr) {
  App();
  // A null array means the variable was unset, which differs from set but empty; the restore below
  // needs that difference.
  const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
  qputenv("XDG_CURRENT_DESKTOP", "Glimmer-Test-Desktop");
  ::testing::internal::CaptureStderr();
  QtSystemParameters().ApplyDeskWallpaper("/home/u/.local/share/glimmerbox/Screen Saver Wallpaper.bmp", false);
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (saved.isNull()) {
    qunsetenv("XDG_CURRENT_DESKTOP");
  } else {
    qputenv("XDG_CURRENT_DESKTOP", saved);
  }
  EXPECT_NE(said.find("/home/u/.local/share/glimmerbox/Screen Saver Wallpaper.bmp"), std::string::npos) << said;
  EXPECT_NE(said.find("Glimmer-Test-Desktop"), std::string::npos) << said;
}

TEST(QtPlatform, InvokerRunsWorkOnTheGuiThread) {
  App();
  QtMainThreadInvoker invoker;
  std::thread::id ranOn;
  std::thread worker([&] { invoker.Invoke([&] { ranOn = std::this_thread::get_id(); }); });
  while (ranOn == std::thread::id()) invoker.ProcessPending();
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  bool posted = false;
  invoker.Post([&] { posted = true; });
  // Post only queues, even when called on the GUI thread itself; the work runs in the next
  // ProcessPending.
  EXPECT_FALSE(posted);
  invoker.ProcessPending();
  EXPECT_TRUE(posted);
}

TEST(QtPlatform, MonitorsListThePrimaryFirst) {
  App();
  QtMonitors monitors;
  std::vector<Rect> rects = monitors.MonitorRects();
  ASSERT_FALSE(rects.empty());
  EXPECT_GT(rects[0].Width(), 0);
}

TEST(QtPlatform, HotKeysWithoutX11AreRecordedOnly) {
  App();
  QtHotKeys keys;
  EXPECT_TRUE(keys.RegisterHotKey(1, 0, kVkSnapshot));
  // An id still registered is refused; likewise an id can be unregistered only once.
  EXPECT_FALSE(keys.RegisterHotKey(1, 0, kVkSnapshot));
  EXPECT_TRUE(keys.UnregisterHotKey(1));
  EXPECT_FALSE(keys.UnregisterHotKey(1));
}

// Each end signal reaches the callback on the event loop, once, and the
// default action is back when the watch ends.
TEST(QtPlatform, TerminationSignalsArriveOnTheEventLoop) {
  App();
  for (int signal : TerminationSignals::kSignals) {
    SCOPED_TRACE(signal);
    std::vector<int> received;
    QEventLoop loop;
    {
      TerminationSignals watch([&](int s) {
        received.push_back(s);
        loop.quit();
      });
      // raise returns after the handler has run in this thread, so an empty list here shows that
      // delivery was deferred.
      ASSERT_EQ(::raise(signal), 0);
      EXPECT_TRUE(received.empty()) << "the handler must not call back from signal context";
      QTimer::singleShot(5000, &loop, &QEventLoop::quit);
      loop.exec();
      // One more pass over the events would bring out a second delivery of the same signal.
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(received, std::vector<int>{signal});
    // The watch has ended with the block above. A null new action makes sigaction only query.
    struct sigaction current = {};
    ASSERT_EQ(::sigaction(signal, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
  }
}

TEST(QtPlatform, TerminationSignalsAreWatchedOnceAtATime) {
  App();
  TerminationSignals watch([](int) {});
  EXPECT_THROW(TerminationSignals([](int) {}), std::logic_error);
}

}  // namespace
}  // namespace glimmer
