/*
 * Exercises the driver that moves a screen from one picture to the next on a worker thread. Tests
 * either go through RunTransition, whose sixth argument says whether to wait for the end, or build
 * a TTransThread and call its steps on the test's own thread. The outcome is read from the
 * target's screen, the lines an observer recorded, and the flags in Trans(). Those flags are
 * shared by the whole process, so the fixture joins the worker and resets the abort and skip flags
 * around each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/VirtualClock.h"
#include "trans/Catalogue.h"
#include "trans/InlineInvoker.h"
#include "trans/RecordingTarget.h"
#include "trans/TraceObserver.h"
#include "trans/TransThread.h"

namespace glimmer {
namespace {

// The seed shifts all three colour bytes, so pictures made with different seeds differ: at (0, 0)
// seed 11 gives 0xFF0B210B and seed 99 gives 0xFF632963. The top byte is always 0xFF, so no pixel
// equals the 0 of a cleared buffer.
Bitmap32 Pattern(int w, int h, uint32_t seed) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.Set(x, y, 0xFF000000u | ((x * 7 + seed) & 0xFF) << 16 | ((y * 5 + seed * 3) & 0xFF) << 8 | ((x + y + seed) & 0xFF));
    }
  }
  return b;
}

// Counts sleeps and their lengths; time moves like VirtualClock.
class CountingClock : public Clock {
 public:
  explicit CountingClock(uint32_t start = 0) : now_(start) {}
  uint32_t TickCount() override { return now_.load(); }
  void Sleep(uint32_t ms) override {
    sleeps_.fetch_add(1);
    if (ms == 0) zeroSleeps_.fetch_add(1);
    // Even Sleep(0) moves time by one tick, so a loop that polls with zero sleeps still sees the
    // clock advance.
    now_.fetch_add(ms == 0 ? 1 : ms);
    // Called after the time has moved, with the number of this sleep counted from 1.
    if (onSleep) onSleep(sleeps_.load());
  }
  int Sleeps() const { return sleeps_.load(); }
  int ZeroSleeps() const { return zeroSleeps_.load(); }
  // A plain std::function without a lock: set it before the clock is handed to a transition,
  // because the worker calls it.
  std::function<void(int)> onSleep;

 private:
  std::atomic<uint32_t> now_;
  std::atomic<int> sleeps_{0};
  std::atomic<int> zeroSleeps_{0};
};

// Returns a fixed value and remembers the bound it was asked for.
class FixedRandom : public Random {
 public:
  explicit FixedRandom(int value) : value_(value) {}
  int Next(int n) override {
    lastBound = n;
    // The remainder keeps the result below n, and the test for n <= 0 avoids a division by zero.
    // With value 41 and bound 116 the result is 41.
    return n <= 0 ? 0 : value_ % n;
  }
  double NextReal() override { return 0.5; }
  void Reseed() override { reseeds.fetch_add(1); }
  // Stays -1 until a number is drawn, which lets a test prove that no draw took place.
  std::atomic<int> lastBound{-1};
  std::atomic<int> reseeds{0};

 private:
  int value_;
};

// Records frame starts and publications; can abort or throw on cue.
class ScriptedObserver : public TraceObserver {
 public:
  // Frames count from 1, so 0 means no abort; the same holds for throwAtFrame.
  int abortAtFrame = 0;  // sets TransitionAbort at this frame start
  int throwAtFrame = 0;  // throws at this frame start
  bool throwOnFinal = false;
  std::atomic<bool> busyAtFinal{false};
  std::atomic<bool> currentAtFinal{false};
  std::atomic<int> framesAfterAbort{0};

  void OnFrameStart() override {
    // The base class counts the frame first, so Frames() below already includes the one that is
    // starting.
    TraceObserver::OnFrameStart();
    const int f = Frames();
    // Frames that still start once the abort is up, which shows how soon the effect reacts.
    if (abortAtFrame && f > abortAtFrame) framesAfterAbort.fetch_add(1);
    if (f == abortAtFrame) Trans().TransitionAbort = true;
    if (f == throwAtFrame) throw std::runtime_error("family failure");
  }
  void OnPublish(PublishKind kind, const Rect& src, const Rect& dst) override {
    // The line is recorded before throwOnFinal can throw, so SawFinal reports true even for a
    // final frame that failed.
    TraceObserver::OnPublish(kind, src, dst);
    if (kind == PublishKind::Final) {
      busyAtFinal = Trans().TransitionBusy.load();
      currentAtFinal = Trans().CurrentTransition.load() != nullptr;
      if (throwOnFinal) throw std::runtime_error("final failure");
    }
  }
  bool SawFinal() const {
    for (const auto& l : Lines()) {
      if (l.rfind("final ", 0) == 0) return true;
    }
    return false;
  }
};

// A screen whose operations can be made to fail. Each override throws before it calls the base
// class, so a failed copy leaves the screen as it was.
class ThrowingTarget : public RecordingTarget {
 public:
  using RecordingTarget::RecordingTarget;
  std::atomic<bool> throwOnCopy{false};
  std::atomic<bool> throwOnSnapshot{false};
  std::atomic<bool> throwOnReserve{false};
  std::vector<std::thread::id> snapshotThreads;  // written before the worker starts or after it ended
  void CopyRect(const Rect& d, const Bitmap32& src, const Rect& s) override {
    if (throwOnCopy) throw std::runtime_error("copy failed");
    RecordingTarget::CopyRect(d, src, s);
  }
  void Snapshot(Bitmap32& out, int w, int h) override {
    snapshotThreads.push_back(std::this_thread::get_id());
    if (throwOnSnapshot) throw std::bad_alloc();
    RecordingTarget::Snapshot(out, w, h);
  }
  void ReserveSnapshot(Bitmap32& out, int w, int h) override {
    if (throwOnReserve) throw std::bad_alloc();
    RecordingTarget::ReserveSnapshot(out, w, h);
  }
};

// Supplies the objects a transition needs and a screen that already shows oldPic, so a test can
// tell an untouched screen from a finished one.
class DriverTest : public ::testing::Test {
 protected:
  static constexpr int W = 80;
  static constexpr int H = 60;

  void SetUp() override {
    Trans().TransitionAbort = false;
    Trans().SkipFinalFrame = false;
    target.Show(oldPic);
  }
  void TearDown() override {
    // Comes before the flags are reset and the members destroyed, because a worker still running
    // reads those flags and uses target, invoker and clock through pointers.
    JoinTransitionWorker();
    Trans().TransitionAbort = false;
    Trans().SkipFinalFrame = false;
  }
  // Buffers that ended transitions left for the next ones, taken away.
  static void DropTransitionSpares() {
    // Spares are taken until one without capacity comes back, which marks the end of the stock.
    while (TakeTransitionSpare().CapacityBytes() != 0) {
    }
  }
  // The environment holds bare pointers. An observer or clock declared inside a test must
  // therefore outlive the transition, which is why such tests wait for the end or run the steps
  // themselves.
  TransEnv Env(TransObserver* observer = nullptr, Clock* clk = nullptr, Random* rnd = nullptr) {
    TransEnv env;
    env.Target = &target;
    env.Invoker = &invoker;
    env.Clk = clk ? clk : &clock;
    env.Rng = rnd ? rnd : &rng;
    env.Observer = observer;
    return env;
  }

  Bitmap32 oldPic = Pattern(W, H, 11);
  Bitmap32 newPic = Pattern(W, H, 99);
  ThrowingTarget target{W, H};
  InlineInvoker invoker;
  VirtualClock clock{1000};
  StdRandom rng{7};
};

TEST_F(DriverTest, EffectZeroCopiesAtOnceWithoutThread) {
  ScriptedObserver obs;
  // The call does not wait, yet the results can be checked on the next line: effect 0 is done
  // before RunTransition returns.
  RunTransition(Env(&obs), newPic, 0, 9, 64, false);
  EXPECT_FALSE(Trans().TransitionBusy);
  EXPECT_EQ(Trans().CurrentTransition.load(), nullptr);
  EXPECT_EQ(target.Screen(), newPic);
  ASSERT_EQ(target.CopyCount(), 1u);
  EXPECT_EQ(target.Copies()[0], (RecordingTarget::Copy{SizeRect(W, H), SizeRect(W, H)}));
  // The direct copy bypasses the observer, so not even a final line is recorded.
  EXPECT_TRUE(obs.Lines().empty());
  EXPECT_EQ(Trans().TransitionSteps, 64);
}

TEST_F(DriverTest, EffectZeroSwallowsCopyError) {
  target.throwOnCopy = true;
  EXPECT_NO_THROW(RunTransition(Env(), newPic, 0, 9, 64, true));
  EXPECT_FALSE(Trans().TransitionBusy);
  EXPECT_EQ(target.Screen(), oldPic);
}

// The constructor runs inside the tick that starts the transition: no
// frame-size buffer is allocated (and cleared) there.
TEST_F(DriverTest, ConstructorCopiesPictureAndLeavesTheWorkBufferAndTheSnapshotToTheWorker) {
  // Larger than the screen on both sides, so that the snapshot further down has an area the screen
  // cannot fill.
  Bitmap32 bigger = Pattern(W + 10, H + 5, 3);
  TTransThread t(7, Env(), bigger, 9);
  EXPECT_EQ(t.Effect(), 7);
  EXPECT_EQ(t.FrameDelay(), 9);
  EXPECT_EQ(t.Width(), W + 10);
  EXPECT_EQ(t.Height(), H + 5);
  EXPECT_EQ(t.NewPic(), bigger);
  EXPECT_TRUE(t.Work().Empty());
  // Empty alone could hide memory that is already reserved; a capacity of 0 shows that none was
  // taken.
  EXPECT_EQ(t.Work().CapacityBytes(), 0u);
  EXPECT_TRUE(target.snapshotThreads.empty());
  // Without an ended transition's buffer, the worker's is zeroed.
  DropTransitionSpares();
  t.PrepareWork();
  EXPECT_EQ(t.Work(), Bitmap32(W + 10, H + 5));
  t.TakeOldPicture();
  // The second call has to be a no-op: the count below stays at one snapshot.
  t.TakeOldPicture();
  EXPECT_EQ(target.snapshotThreads.size(), 1u);
  ASSERT_EQ(t.OldPic().Width(), W + 10);
  ASSERT_EQ(t.OldPic().Height(), H + 5);
  // Inside the screen: what it shows; outside: black.
  EXPECT_EQ(t.OldPic().At(3, 4), oldPic.At(3, 4));
  EXPECT_EQ(t.OldPic().At(W - 1, H - 1), oldPic.At(W - 1, H - 1));
  EXPECT_EQ(t.OldPic().At(W + 2, 0), 0u);
}

// Keeps what the running transition holds as its old picture at its first frame.
class OldPictureObserver : public ScriptedObserver {
 public:
  Bitmap32 oldAtFirstFrame;
  void OnFrameStart() override {
    // Asked before the base class counts, so 0 means the first frame. The picture is copied here
    // because the transition frees its bitmaps when it ends.
    if (Frames() == 0) oldAtFirstFrame = Trans().CurrentTransition.load()->OldPic();
    ScriptedObserver::OnFrameStart();
  }
};

TEST_F(DriverTest, TheWorkerTakesTheOldPictureAsTheScreenShowedItAtTheStart) {
  // What the screen shows now, not what it showed when the test began.
  const Bitmap32 shown = Pattern(W, H, 45);
  target.Show(shown);
  OldPictureObserver obs;
  RunTransition(Env(&obs), newPic, 5, 9, 16, true);
  ASSERT_EQ(target.snapshotThreads.size(), 1u);
  EXPECT_NE(target.snapshotThreads[0], std::this_thread::get_id()) << "starting a transition copies no screen";
  EXPECT_EQ(obs.oldAtFirstFrame, shown);
  EXPECT_EQ(target.Screen(), newPic);
}

TEST_F(DriverTest, ASnapshotThatFailsOnTheWorkerEndsTheTransitionAndKeepsTheScreen) {
  target.throwOnSnapshot = true;
  int calls = 0;
  ScriptedObserver obs;
  // The snapshot fails before the first frame, so no frame is counted and the screen keeps the old
  // picture, but the end handler is still due.
  RunTransition(Env(&obs), newPic, 5, 9, 16, true, [&] { calls++; });
  EXPECT_FALSE(Trans().TransitionBusy);
  EXPECT_EQ(Trans().CurrentTransition.load(), nullptr);
  // The handler is queued for the main thread, so it is only certain to have run once the queue
  // has been processed.
  invoker.ProcessPending();
  EXPECT_EQ(calls, 1) << "the timer restarts";
  EXPECT_EQ(obs.Frames(), 0);
  EXPECT_EQ(target.Screen(), oldPic);
}

TEST_F(DriverTest, OutOfRangeNumbersPickUniformRandomEffect) {
  for (int requested : {-1, 117, 1000, -50}) {
    // The draw covers 0 to 115 and the effect is one more than the number drawn, so 41 selects
    // effect 42.
    FixedRandom fixed(41);
    TTransThread t(requested, Env(nullptr, nullptr, &fixed), newPic, 9);
    // Set by hand because RunTransition is bypassed; without it the check that Execute clears the
    // flag would prove nothing.
    Trans().TransitionBusy = true;
    t.Execute();
    EXPECT_EQ(fixed.lastBound, 116) << requested;
    EXPECT_EQ(t.Effect(), 42) << requested;
    EXPECT_FALSE(Trans().TransitionBusy);
  }
  for (int inRange : {1, 116, 58}) {
    FixedRandom fixed(41);
    TTransThread t(inRange, Env(nullptr, nullptr, &fixed), newPic, 9);
    t.Execute();
    EXPECT_EQ(t.Effect(), inRange);
    EXPECT_EQ(fixed.lastBound, -1) << "no draw for an effect in range";
  }
}

TEST_F(DriverTest, RandomEffectThroughRunTransitionEndsOnNewPicture) {
  for (int requested : {-1, 117}) {
    target.Show(oldPic);
    // The two ends of the draw: 0 selects effect 1 and 115 selects effect 116, so an offset that
    // is wrong by one would leave the valid range.
    FixedRandom fixed(requested == -1 ? 0 : 115);
    ScriptedObserver obs;
    RunTransition(Env(&obs, nullptr, &fixed), newPic, requested, 9, 16, true);
    EXPECT_EQ(fixed.reseeds, 1);
    EXPECT_EQ(fixed.lastBound, 116);
    EXPECT_TRUE(obs.SawFinal());
    EXPECT_EQ(target.Screen(), newPic);
  }
}

TEST_F(DriverTest, ExecuteWithEffectZeroCopiesAndClearsBusy) {
  ScriptedObserver obs;
  // Effect 0 given straight to the thread takes another path than through RunTransition: here a
  // final frame is published and observed.
  TTransThread t(0, Env(&obs), newPic, 9);
  Trans().TransitionBusy = true;
  t.Execute();
  EXPECT_FALSE(Trans().TransitionBusy);
  EXPECT_EQ(target.Screen(), newPic);
  EXPECT_TRUE(obs.SawFinal());
  // The thread frees its bitmaps when Execute ends.
  EXPECT_TRUE(t.NewPic().Empty());
  EXPECT_TRUE(t.OldPic().Empty());
  EXPECT_TRUE(t.Work().Empty());
}

// Posts a message from the worker and holds the worker until the main
// thread has run it: only a wait loop that processes messages lets it go on.
class MessagePostingObserver : public ScriptedObserver {
 public:
  explicit MessagePostingObserver(MainThreadInvoker& invoker) : invoker_(invoker) {}
  std::atomic<bool> messageRan{false};
  void OnPublish(PublishKind kind, const Rect& src, const Rect& dst) override {
    ScriptedObserver::OnPublish(kind, src, dst);
    if (kind != PublishKind::Final) return;
    invoker_.Post([this] { messageRan = true; });
    // If the waiting side never processes messages, the worker goes on after ten seconds and the
    // test fails instead of hanging.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!messageRan && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  }

 private:
  MainThreadInvoker& invoker_;
};

TEST_F(DriverTest, WaitReturnsAfterBusyClearedAndProcessesMessages) {
  MessagePostingObserver obs(invoker);
  RunTransition(Env(&obs), newPic, 5, 9, 16, true);
  EXPECT_FALSE(Trans().TransitionBusy);
  EXPECT_TRUE(obs.messageRan);
  // The flag and the current transition are sampled on the worker during the final publication,
  // which shows that both are cleared only after it.
  EXPECT_TRUE(obs.busyAtFinal) << "busy stays set until the final frame is out";
  EXPECT_TRUE(obs.currentAtFinal);
  EXPECT_EQ(Trans().CurrentTransition.load(), nullptr);
  EXPECT_EQ(target.Screen(), newPic);
  EXPECT_EQ(Trans().TransitionSteps, 16);
}

TEST_F(DriverTest, TerminationHandlerRunsOnMainThreadAfterExecute) {
  std::atomic<int> calls{0};
  bool busyInHandler = true;
  // A pointer value that is neither null nor a real thread, so that finding nullptr later proves
  // the handler ran and stored it. busyInHandler starts as true for the same reason.
  TTransThread* currentInHandler = reinterpret_cast<TTransThread*>(1);
  std::thread::id handlerThread;
  // Does not wait, so the handler's timing is left to the queue. It captures locals by reference
  // and must have run before this test returns.
  RunTransition(Env(), newPic, 9, 9, 16, false, [&] {
    calls++;
    busyInHandler = Trans().TransitionBusy;
    currentInHandler = Trans().CurrentTransition;
    handlerThread = std::this_thread::get_id();
  });
  while (Trans().TransitionBusy) std::this_thread::yield();
  // Joining keeps the main thread's queue turning, so the posted handler may
  // already have run here; either way it runs once, on this thread.
  JoinTransitionWorker();
  invoker.ProcessPending();
  EXPECT_EQ(invoker.PendingCount(), 0u);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(busyInHandler);
  EXPECT_EQ(currentInHandler, nullptr);
  EXPECT_EQ(handlerThread, std::this_thread::get_id()) << "posted to the main thread, not run on the worker";
}

TEST_F(DriverTest, HandlerOfAnInstantlyFailingTransitionStillRuns) {
  target.throwOnCopy = true;
  int calls = 0;
  RunTransition(Env(), newPic, 3, 9, 16, true, [&] { calls++; });
  // The join makes sure the worker has finished and posted the handler before the queue is emptied
  // for the last time.
  JoinTransitionWorker();
  invoker.ProcessPending();
  EXPECT_EQ(calls, 1);
}

TEST_F(DriverTest, ExceptionInWorkerIsSwallowedAndNextTransitionRuns) {
  ScriptedObserver failing;
  // The failure comes at the last publication, after the effect's own frames have run.
  failing.throwOnFinal = true;
  RunTransition(Env(&failing), newPic, 12, 9, 16, true);
  EXPECT_FALSE(Trans().TransitionBusy);
  EXPECT_EQ(Trans().CurrentTransition.load(), nullptr);

  target.Show(oldPic);
  ScriptedObserver obs;
  RunTransition(Env(&obs), newPic, 12, 9, 16, true);
  EXPECT_TRUE(obs.SawFinal());
  EXPECT_EQ(target.Screen(), newPic);
}

TEST_F(DriverTest, FailingScreenCopyLeavesOldPictureAndClearsFlags) {
  target.throwOnCopy = true;
  RunTransition(Env(), newPic, 115, 9, 16, true);
  EXPECT_FALSE(Trans().TransitionBusy);
  EXPECT_EQ(target.Screen(), oldPic);
  // The same effect on the same target then succeeds, so the failure left nothing behind that
  // blocks a later run.
  target.throwOnCopy = false;
  RunTransition(Env(), newPic, 115, 9, 16, true);
  EXPECT_EQ(target.Screen(), newPic);
}

TEST_F(DriverTest, ZeroStepsEndsSilentlyWithoutFinalFrame) {
  ScriptedObserver obs;
  // With no steps there is nothing to draw, and the final frame is left out as well, so the old
  // picture stays on the screen.
  RunTransition(Env(&obs), newPic, 63, 9, 0, true);
  EXPECT_FALSE(Trans().TransitionBusy);
  EXPECT_FALSE(obs.SawFinal());
  EXPECT_EQ(target.Screen(), oldPic);
}

TEST_F(DriverTest, WorkerThatCannotStartLeavesDriverIdle) {
  target.throwOnReserve = true;
  int calls = 0;
  // ReserveSnapshot fails on the calling thread, so the exception reaches the caller, unlike one
  // thrown on the worker. No transition has begun, so the handler must not be called.
  EXPECT_THROW(RunTransition(Env(), newPic, 5, 9, 16, false, [&] { calls++; }), std::bad_alloc);
  EXPECT_FALSE(Trans().TransitionBusy);
  EXPECT_EQ(Trans().CurrentTransition.load(), nullptr);
  invoker.ProcessPending();
  EXPECT_EQ(calls, 0);

  target.throwOnReserve = false;
  RunTransition(Env(), newPic, 5, 9, 16, true);
  EXPECT_EQ(target.Screen(), newPic);
}

TEST_F(DriverTest, SkipFinalFrameSuppressesOnlyTheFinalFrame) {
  Trans().SkipFinalFrame = true;
  ScriptedObserver obs;
  RunTransition(Env(&obs), newPic, 116, 9, 16, true);
  EXPECT_FALSE(obs.SawFinal());
  EXPECT_FALSE(Trans().TransitionBusy);
}

TEST_F(DriverTest, RunTransitionClearsAbortButNotSkipFinalFrame) {
  Trans().TransitionAbort = true;
  Trans().SkipFinalFrame = true;
  // Effect 0 is enough here: the abort flag is cleared for it too, without a worker being started.
  RunTransition(Env(), newPic, 0, 9, 16, false);
  EXPECT_FALSE(Trans().TransitionAbort);
  EXPECT_TRUE(Trans().SkipFinalFrame);
}

struct WaitCase {
  uint32_t start;
  int delay;
  int sleeps;      // Sleep calls until the wait ends
  int zeroSleeps;  // of which Sleep(0)
};

TEST_F(DriverTest, FrameWaitPollsUntilDelayPassedAcrossTickWrap) {
  // The difference is taken modulo 2^32. From 0xFFFFFFF8 with delay 9 the counter reaches 0 after
  // eight sleeps and 1 after the ninth, a distance of 9. Each pause sleeps one tick at a time, and
  // a delay of 0 still sleeps once, with Sleep(0).
  const WaitCase cases[] = {
      {0, 9, 9, 0},           {0xFFFFFFF8u, 9, 9, 0}, {0xFFFFFFFFu, 9, 9, 0}, {0x7FFFFFFCu, 9, 9, 0},
      {0xFFFFFFFCu, 1, 1, 0}, {5, 0, 1, 1},           {0xFFFFFFFFu, 0, 1, 1}, {0, 40, 40, 0},
  };
  for (const auto& c : cases) {
    CountingClock clk(c.start);
    TTransThread t(5, Env(nullptr, &clk), newPic, c.delay);
    t.FrameStart();
    EXPECT_EQ(Trans().FrameStartTick.load(), c.start);
    t.FrameWait();
    EXPECT_EQ(clk.Sleeps(), c.sleeps) << c.start << " delay " << c.delay;
    EXPECT_EQ(clk.ZeroSleeps(), c.zeroSleeps) << c.start << " delay " << c.delay;
  }
}

TEST_F(DriverTest, FrameWaitComparesTheAbsoluteSignedDifference) {
  // The counter seen behind the frame start (a wrap or a clock step back)
  // still ends the wait once the distance reaches Delay.
  CountingClock clk(100);
  TTransThread t(5, Env(nullptr, &clk), newPic, 9);
  // Puts the frame start 50 ticks ahead of the clock. After one sleep the difference is 101 - 150
  // = -49, whose absolute value exceeds 9, so the wait ends; without the absolute value it would
  // last until tick 159.
  Trans().FrameStartTick = 100 + 50;
  t.FrameWait();
  EXPECT_EQ(clk.Sleeps(), 1);
}

TEST_F(DriverTest, FrameWaitStopsOnAbort) {
  CountingClock clk(0);
  clk.onSleep = [](int n) {
    if (n == 3) Trans().TransitionAbort = true;
  };
  // A delay far longer than the test lets pass: the abort raised during the third sleep has to end
  // the wait there.
  TTransThread t(5, Env(nullptr, &clk), newPic, 1000);
  t.FrameStart();
  t.FrameWait();
  EXPECT_EQ(clk.Sleeps(), 3);
}

TEST_F(DriverTest, FrameStartNotifiesObserver) {
  ScriptedObserver obs;
  TTransThread t(5, Env(&obs), newPic, 9);
  t.FrameStart();
  t.FrameStart();
  EXPECT_EQ(obs.Frames(), 2);
  // Starting a frame does not sleep, so the virtual clock still shows the tick that was stored.
  EXPECT_EQ(Trans().FrameStartTick.load(), clock.TickCount());
}

TEST_F(DriverTest, PublicationsCopyTheNamedBitmap) {
  ScriptedObserver obs;
  TTransThread t(5, Env(&obs), newPic, 9);
  // Execute is not run here, so the old picture and the work buffer have to be set up by hand
  // before they can be published.
  t.TakeOldPicture();
  // A buffer left by an earlier transition might be reused with its old pixels, but the check on
  // the work bitmap below relies on zeros.
  DropTransitionSpares();
  t.PrepareWork();
  t.Publish(PublishKind::New, Rect{0, 0, 4, 4}, Rect{10, 10, 14, 14});
  EXPECT_EQ(target.Screen().At(10, 10), newPic.At(0, 0));
  t.Publish(PublishKind::Work, Rect{0, 0, 4, 4}, Rect{20, 20, 24, 24});
  EXPECT_EQ(target.Screen().At(21, 21), 0u);  // the zeroed work buffer; both pictures are opaque
  // Two source pixels cover four on the screen, so the last target pixel, at offset 3, shows
  // source pixel 3 * 2 / 4 = 1.
  t.Publish(PublishKind::Old, Rect{0, 0, 2, 2}, Rect{30, 30, 34, 34});  // stretched
  EXPECT_EQ(target.Screen().At(33, 33), oldPic.At(1, 1));
  // Each line holds the frame number, the bitmap, the source rectangle and the target rectangle.
  // The number is 0 because no frame was started.
  const std::vector<std::string> expected = {"0 new 0 0 4 4 10 10 14 14", "0 work 0 0 4 4 20 20 24 24",
                                             "0 old 0 0 2 2 30 30 34 34"};
  EXPECT_EQ(obs.Lines(), expected);
}

// Frames that write what the loop does with them into a log ("s" start,
// "d" draw, "w" pause) and can raise an abort while drawing a chosen frame.
class LoggingFrames : public EffectFrames {
 public:
  // Keeps a reference to the log, which the clock and the observer of the test also write to, so
  // the order of the entries is the order of events.
  LoggingFrames(FramePacing pacing, int count, int abortInDraw, std::string& log)
      : pacing_(pacing), count_(count), abortInDraw_(abortInDraw), log_(log) {}
  FramePacing Pacing() const override { return pacing_; }
  int FrameCount() const override { return count_; }
  void DrawFrame(int k, FrameSink& sink) override {
    log_ += "d" + std::to_string(k) + " ";
    sink.Publish(PublishKind::New, Rect{0, 0, 1, 1}, Rect{0, 0, 1, 1});
    // Raised after the frame has been published, so that frame counts as drawn whatever the loop
    // does next.
    if (k == abortInDraw_) Trans().TransitionAbort = true;
  }

 private:
  FramePacing pacing_;
  int count_, abortInDraw_;
  std::string& log_;
};

struct LoopCase {
  FramePacing pacing;
  int count;
  int abortInDraw;  // -1: none
  int abortInWait;  // the n-th pause sees the abort; 0: none
  const char* log;
};

TEST_F(DriverTest, FrameLoopPacesAndAbortsAsTheFramesSay) {
  using P = FramePacing;
  // The pacings differ in where they look for an abort. StopAfterDrawing looks once a frame is
  // drawn, so an abort during a pause still lets the next frame be drawn. StopBeforeDrawing looks
  // between start and draw, so the next frame is started but not drawn. StopBeforeFrame looks
  // before the start, and it also pauses after the last frame, which the other two do not.
  const LoopCase cases[] = {
      {P::StopAfterDrawing, 3, -1, 0, "s d0 w s d1 w s d2 "},
      {P::StopAfterDrawing, 3, 0, 0, "s d0 "},
      {P::StopAfterDrawing, 3, -1, 1, "s d0 w s d1 "},
      {P::StopBeforeDrawing, 3, -1, 0, "s d0 w s d1 w s d2 "},
      {P::StopBeforeDrawing, 3, 0, 0, "s d0 w s "},
      {P::StopBeforeDrawing, 3, -1, 1, "s d0 w s "},
      {P::StopBeforeFrame, 3, -1, 0, "s d0 w s d1 w s d2 w "},
      {P::StopBeforeFrame, 3, 1, 0, "s d0 w s d1 w "},
      {P::StopBeforeFrame, 3, -1, 2, "s d0 w s d1 w "},
      {P::StopBeforeFrame, 0, -1, 0, ""},
  };
  for (const LoopCase& c : cases) {
    // The row before may have ended with the flag set, which would cut this one short.
    Trans().TransitionAbort = false;
    std::string log;
    CountingClock clk(0);
    clk.onSleep = [&](int n) {
      log += "w ";
      if (n == c.abortInWait) Trans().TransitionAbort = true;
    };
    class StartLog : public TransObserver {
     public:
      explicit StartLog(std::string& log) : log_(log) {}
      void OnFrameStart() override { log_ += "s "; }

     private:
      std::string& log_;
    } starts(log);
    // With a delay of 1 a pause takes exactly one sleep, so each w in the log stands for one whole
    // pause and abortInWait counts pauses.
    TTransThread t(5, Env(&starts, &clk), newPic, 1);
    LoggingFrames frames(c.pacing, c.count, c.abortInDraw, log);
    t.RunFrames(frames);
    EXPECT_EQ(log, c.log) << static_cast<int>(c.pacing) << " count " << c.count << " abort in draw "
                          << c.abortInDraw << " in wait " << c.abortInWait;
  }
  Trans().TransitionAbort = false;
}

TEST(TraceFormat, SlideFromLeftAt800x600With200Steps) {
  RecordingTarget screen(800, 600);
  InlineInvoker invoker;
  VirtualClock clock;
  StdRandom rng(1);
  TraceObserver trace;
  // This test does not use the fixture, so it has to put the shared flag into a known state
  // itself.
  Trans().SkipFinalFrame = false;
  RunTransition(TransEnv{&screen, &invoker, &clock, &rng, &trace}, Pattern(800, 600, 1), 5, 9, 200, true);
  // The worker was given pointers to locals of this test, so it is joined before they go out of
  // scope.
  JoinTransitionWorker();
  const auto lines = trace.Lines();
  // One line for each of the 200 steps and one for the final frame.
  ASSERT_EQ(lines.size(), 201u);
  // Each step uncovers 800 / 200 = 4 columns, so the first frame shows the rightmost four columns
  // of the new picture at the left edge.
  EXPECT_EQ(lines[0], "1 new 796 0 800 600 0 0 4 600");
  EXPECT_EQ(lines[199], "200 new 0 0 800 600 0 0 800 600");
  EXPECT_EQ(lines[200], "final new 0 0 800 600 0 0 800 600");
  EXPECT_EQ(trace.Summary(), "frames 200");
  // Delay 9 paced every frame but the last, after which the loop ends.
  EXPECT_EQ(clock.TickCount(), 199u * 9u);
}

TEST_F(DriverTest, DelayZeroRunsWithZeroSleeps) {
  CountingClock clk(0);
  ScriptedObserver obs;
  RunTransition(Env(&obs, &clk), newPic, 115, 0, 8, true);
  // Equal counts mean that no sleep had a length; the waits end all the same, because this clock
  // moves on during Sleep(0).
  EXPECT_EQ(clk.Sleeps(), clk.ZeroSleeps());
  EXPECT_EQ(target.Screen(), newPic);
}

// Every effect, run whole through the driver.
class EveryEffect : public DriverTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryEffect, FinalFrameIsTheNewPicture) {
  const int effect = GetParam();
  // The third size is smaller than the screen and odd on both sides, 77 by 53 with 9 steps, so the
  // steps do not divide the picture evenly and rounding must not leave a strip of the old one.
  for (auto [w, h, steps] : {std::tuple{W, H, 16}, std::tuple{W, H, 4}, std::tuple{W - 3, H - 7, 9}}) {
    Bitmap32 from = Pattern(w, h, 5), to = Pattern(w, h, 77);
    target.Show(from);
    ScriptedObserver obs;
    RunTransition(Env(&obs), to, effect, 9, steps, true);
    EXPECT_FALSE(Trans().TransitionBusy);
    EXPECT_TRUE(obs.SawFinal()) << "steps " << steps;
    Bitmap32 shown;
    // Reads back just the area of the picture, since the screen can be larger than that.
    target.Snapshot(shown, w, h);
    EXPECT_EQ(shown, to) << "size " << w << "x" << h << " steps " << steps;
    EXPECT_EQ(obs.Lines().back(), "final new 0 0 " + std::to_string(w) + " " + std::to_string(h) + " 0 0 " +
                                      std::to_string(w) + " " + std::to_string(h));
  }
}

TEST_P(EveryEffect, RunsItsFamilyThroughTheDriver) {
  const int effect = GetParam();
  ScriptedObserver obs;
  RunTransition(Env(&obs), newPic, effect, 9, 8, true);
  EXPECT_GE(obs.Frames(), 1);
  // The last line belongs to the final frame, so two lines mean that the effect itself published
  // something.
  EXPECT_GE(obs.Lines().size(), 2u) << "frames published before the final one";
}

TEST_P(EveryEffect, AbortStopsAtNextTestAndStillShowsFinalFrame) {
  const int effect = GetParam();
  ScriptedObserver obs;
  obs.abortAtFrame = 3;
  // Many steps leave the effect plenty of work after frame 3, so an abort that was ignored would
  // show in the frame count.
  RunTransition(Env(&obs), newPic, effect, 9, 200, true);
  EXPECT_FALSE(Trans().TransitionBusy);
  // One more start is allowed, because some pacings test for the abort only after the next frame
  // has started.
  EXPECT_LE(obs.framesAfterAbort, 1);
  EXPECT_TRUE(obs.SawFinal());
  EXPECT_EQ(target.Screen(), newPic);
}

TEST_P(EveryEffect, AbortWithSkipFinalFrameLeavesLastFrame) {
  const int effect = GetParam();
  ScriptedObserver obs;
  obs.abortAtFrame = 3;
  Trans().SkipFinalFrame = true;
  RunTransition(Env(&obs), newPic, effect, 9, 200, true);
  EXPECT_FALSE(Trans().TransitionBusy);
  EXPECT_LE(obs.framesAfterAbort, 1);
  EXPECT_FALSE(obs.SawFinal());
  // An effect that needs fewer than three frames never reaches the abort and may already show the
  // whole new picture, so only the others are compared.
  if (obs.Frames() >= 3) {
    EXPECT_NE(target.Screen(), newPic) << "the effect was cut short";
  }
}

TEST_P(EveryEffect, ExceptionInFamilyThenNextTransitionRuns) {
  const int effect = GetParam();
  ScriptedObserver failing;
  failing.throwAtFrame = 2;
  RunTransition(Env(&failing), newPic, effect, 9, 16, true);
  EXPECT_FALSE(Trans().TransitionBusy);
  EXPECT_EQ(Trans().CurrentTransition.load(), nullptr);
  // An effect with a single frame never reaches the throw and ends normally; where it is reached,
  // the exception also skips the final frame.
  if (failing.Frames() >= 2) {
    EXPECT_FALSE(failing.SawFinal());
  }

  // Puts the old picture back, so that the new one at the end can only come from the second run.
  target.Show(oldPic);
  ScriptedObserver obs;
  RunTransition(Env(&obs), newPic, effect, 9, 16, true);
  EXPECT_TRUE(obs.SawFinal());
  EXPECT_EQ(target.Screen(), newPic);
}

// Range leaves out its upper end, so adding 1 makes the last effect, 116, take part.
INSTANTIATE_TEST_SUITE_P(Effects, EveryEffect, ::testing::Range(1, kEffectCount + 1));

}  // namespace
}  // namespace glimmer
