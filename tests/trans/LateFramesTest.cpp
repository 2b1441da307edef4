// A transition whose screen is slower than its clock: frames behind the
// schedule are drawn but not shown, the transition ends on time, and every
// frame that is shown is the frame the unhurried sequence shows at that step.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "trans/Catalogue.h"
#include "trans/FamilyHarness.h"

namespace glimmer::testing {
namespace {

// A screen whose showing of a publication costs `showCost` ms of the clock.
// What the window shows is the whole screen as it stood at the last shown
// publication, kept per frame (the last one shown in that frame, keyed by
// the number of frames started).
class SlowScreen : public RecordingTarget {
 public:
  SlowScreen(int w, int h, VirtualClock& clock, uint32_t showCost)
      : RecordingTarget(w, h), clock_(clock), showCost_(showCost) {}

  void Publish(MainThreadInvoker&, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) override {
    CopyRect(dstRect, src, srcRect);
    std::lock_guard lock(mutex_);
    if (held_) {
      pending_ = true;
      return;
    }
    ShowLocked();
  }
  void HoldPresentation(bool hold) override {
    std::lock_guard lock(mutex_);
    held_ = hold;
  }
  void ShowHeld(MainThreadInvoker&) override {
    std::lock_guard lock(mutex_);
    if (pending_) ShowLocked();
  }
  // Frame starts so far, counted by the test's observer.
  void FrameStarted() {
    std::lock_guard lock(mutex_);
    ++frame_;
  }
  std::map<int, Bitmap32> Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  void ShowLocked() {
    pending_ = false;
    shown_[frame_] = Screen();
    clock_.Advance(showCost_);
  }
  VirtualClock& clock_;
  const uint32_t showCost_;
  mutable std::mutex mutex_;
  bool held_ = false;
  bool pending_ = false;
  int frame_ = 0;
  std::map<int, Bitmap32> shown_;
};

class FrameCounter : public TraceObserver {
 public:
  FrameCounter(SlowScreen& screen, VirtualClock& clock) : screen_(screen), clock_(clock) {}
  void OnFrameStart() override {
    after[Frames()] = screen_.Screen();
    TraceObserver::OnFrameStart();
    if (Frames() == 1) firstTick = clock_.TickCount();
    screen_.FrameStarted();
  }
  uint32_t firstTick = 0;
  std::map<int, Bitmap32> after;  // the screen after so many frames

 private:
  SlowScreen& screen_;
  VirtualClock& clock_;
};

struct Outcome {
  std::map<int, Bitmap32> shown;
  std::map<int, Bitmap32> after;  // the screen after so many frames
  int frames = 0;
  uint32_t elapsed = 0;  // from the first frame start to the end of the frames
};

Outcome RunEffect(int effect, uint32_t showCost) {
  constexpr int W = 48, H = 36, kDelay = 9, kSteps = 12;
  VirtualClock clock(5000);
  SlowScreen screen(W, H, clock, showCost);
  screen.Show(TestPicture(W, H, 11));
  FrameCounter counter(screen, clock);
  InlineInvoker invoker;
  StdRandom rng(3);
  const TransEnv env{&screen, &invoker, &clock, &rng, &counter};
  // The final full frame would hide what the last frame showed.
  Trans().SkipFinalFrame = true;
  Trans().TransitionAbort = false;
  RunTransition(env, TestPicture(W, H, 99), effect, kDelay, kSteps, true);
  JoinTransitionWorker();
  Trans().SkipFinalFrame = false;
  counter.after[counter.Frames()] = screen.Screen();
  return Outcome{screen.Shown(), counter.after, counter.Frames(), clock.TickCount() - counter.firstTick};
}

TEST(LateFramesTest, ASlowScreenSkipsFramesEndsOnTimeAndShowsOnlyTrueFrames) {
  constexpr uint32_t kDelay = 9, kShowCost = 25;
  for (int effect = 1; effect <= kEffectCount; ++effect) {
    const Outcome fast = RunEffect(effect, 0);
    const Outcome slow = RunEffect(effect, kShowCost);
    ASSERT_EQ(slow.frames, fast.frames) << "effect " << effect;
    // Never late, the fast run shows every frame that publishes, each at its
    // step of the clock.
    EXPECT_LE(fast.elapsed, fast.frames * kDelay + 1) << "effect " << effect;
    // The slow one ends within three showings of the designed time: a frame
    // shows at most one publication in its time and the rest of them at once.
    EXPECT_LE(slow.elapsed, slow.frames * kDelay + 3 * kShowCost + 2) << "effect " << effect;
    if (fast.shown.size() >= 3) {
      EXPECT_LT(slow.shown.size(), fast.shown.size()) << "effect " << effect;
    }
    // Every frame shown is the frame the unhurried sequence has at that step,
    // and the last one shows the end of the frames.
    ASSERT_FALSE(slow.shown.empty()) << "effect " << effect;
    for (const auto& [frame, picture] : slow.shown)
      ASSERT_EQ(picture, fast.after.at(frame)) << "effect " << effect << " frame " << frame;
    EXPECT_EQ(slow.shown.rbegin()->second, fast.after.at(fast.frames)) << "effect " << effect;
  }
}

}  // namespace
}  // namespace glimmer::testing
