// Runs one whole effect through the real driver, synchronously on the test
// thread, on a virtual clock and an in-memory screen, and keeps its trace.
#pragma once

#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/Bitmap32.h"
#include "platform/VirtualClock.h"
#include "platform/Random.h"
#include "trans/InlineInvoker.h"
#include "trans/RecordingTarget.h"
#include "trans/TraceObserver.h"
#include "trans/TransThread.h"

namespace glimmer::testing {

// A picture with distinct, opaque pixels, different for each seed.
inline Bitmap32 TestPicture(int w, int h, uint32_t seed) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Set(x, y,
            0xFF000000u | ((x * 7 + seed * 13) & 0xFF) << 16 | ((y * 5 + seed * 3) & 0xFF) << 8 |
                ((x + 3 * y + seed) & 0xFF));
  return b;
}

struct EffectRunOptions {
  int abortInWaitOfFrame = 0;  // sets TransitionAbort while frame k waits
  bool skipFinalFrame = false;
  int delay = 9;
};

struct EffectRun {
  std::vector<std::string> Lines;  // the trace lines, final frame included
  int Frames = 0;                  // frame starts
  Bitmap32 Screen;                 // what the screen shows at the end
  std::vector<RecordingTarget::Copy> Copies;
  int Exchanges = 0;  // whole frames handed over instead of copied
  bool SawFinal() const { return !Lines.empty() && Lines.back().rfind("final ", 0) == 0; }
  // Trace lines of frame k (1-based).
  std::vector<std::string> FrameLines(int k) const {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(k) + " ";
    for (const auto& l : Lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

// Takes each whole-frame publication over as a target that exchanges buffers
// does: the worker gets back a buffer of other content, which a family that
// says it redraws its work buffer must not notice.
class ExchangingTarget final : public RecordingTarget {
 public:
  using RecordingTarget::RecordingTarget;
  void PublishFrame(MainThreadInvoker& invoker, Bitmap32& frame) override {
    Publish(invoker, frame.BoundsRect(), frame, frame.BoundsRect());
    frame.Clear(0x12345678u);
    ++exchanges_;
  }
  int Exchanges() const { return exchanges_; }

 private:
  int exchanges_ = 0;
};

// Time moves by each sleep; an abort can be injected while a frame waits.
class HarnessClock : public Clock {
 public:
  HarnessClock(const TraceObserver& observer, int abortFrame) : observer_(observer), abortFrame_(abortFrame) {}
  uint32_t TickCount() override { return now_.load(); }
  void Sleep(uint32_t ms) override {
    now_.fetch_add(ms == 0 ? 1 : ms);
    if (abortFrame_ > 0 && observer_.Frames() == abortFrame_) Trans().TransitionAbort = true;
  }

 private:
  const TraceObserver& observer_;
  int abortFrame_;
  std::atomic<uint32_t> now_{5000};
};

inline EffectRun RunEffect(int effect, const Bitmap32& oldPic, const Bitmap32& newPic, int steps,
                           const EffectRunOptions& options = {}) {
  ExchangingTarget target(newPic.Width(), newPic.Height());
  target.Show(oldPic);
  InlineInvoker invoker;
  TraceObserver observer;
  HarnessClock clock(observer, options.abortInWaitOfFrame);
  StdRandom rng(1);
  TransEnv env;
  env.Target = &target;
  env.Invoker = &invoker;
  env.Clk = &clock;
  env.Rng = &rng;
  env.Observer = &observer;

  TransState& state = Trans();
  state.TransitionAbort = false;
  state.SkipFinalFrame = options.skipFinalFrame;
  state.TransitionSteps = steps;
  state.TransitionBusy = true;
  {
    TTransThread thread(effect, env, newPic, options.delay);
    thread.Execute();
  }
  state.TransitionAbort = false;
  state.SkipFinalFrame = false;

  EffectRun run;
  run.Lines = observer.Lines();
  run.Frames = observer.Frames();
  run.Screen = target.Screen();
  run.Copies = target.Copies();
  run.Exchanges = target.Exchanges();
  return run;
}

// The trace line of one publication.
inline std::string Line(const std::string& frame, const char* kind, Rect src, Rect dst) {
  auto r = [](Rect x) {
    return std::to_string(x.Left) + " " + std::to_string(x.Top) + " " + std::to_string(x.Right) + " " +
           std::to_string(x.Bottom);
  };
  return frame + " " + kind + " " + r(src) + " " + r(dst);
}

// Steps a family's pieces frame by frame, without pacing, as its frame loop
// does: step(frame) records the frame's publications into `frame` and
// returns whether any piece has steps left. Returns every frame's records.
template <class Record, class StepFn>
std::vector<std::vector<Record>> CollectFrames(StepFn step) {
  std::vector<std::vector<Record>> frames;
  bool more = true;
  while (more) {
    std::vector<Record> frame;
    more = step(frame);
    frames.push_back(std::move(frame));
    if (frames.size() > 100000) break;  // a runaway piece fails the test, not the run
  }
  return frames;
}

// Runs each effect first..last with each step count on 161 x 121 pictures:
// it takes frames(effect, n) frame starts, shows the final frame and leaves
// the new picture on the screen.
template <class FrameCount>
void ExpectEffectsEndOnTheNewPicture(int first, int last, std::initializer_list<int> steps, FrameCount frames,
                                     uint32_t seed) {
  const Bitmap32 oldPic = TestPicture(161, 121, seed), newPic = TestPicture(161, 121, seed + 1);
  for (int n : steps) {
    for (int effect = first; effect <= last; ++effect) {
      const EffectRun run = RunEffect(effect, oldPic, newPic, n);
      EXPECT_EQ(run.Frames, frames(effect, n)) << "effect " << effect << " n " << n;
      EXPECT_TRUE(run.SawFinal()) << "effect " << effect;
      EXPECT_EQ(run.Screen, newPic) << "effect " << effect << " n " << n;
    }
  }
}

// An abort while frame k waits: one more frame is made and shown, then the
// final frame still puts the new picture up (120 x 90, n = 32).
inline void ExpectAbortShowsOneMoreFrame(std::initializer_list<int> effects, int k, uint32_t seed) {
  const Bitmap32 oldPic = TestPicture(120, 90, seed), newPic = TestPicture(120, 90, seed + 1);
  for (int effect : effects) {
    EffectRunOptions options;
    options.abortInWaitOfFrame = k;
    const EffectRun run = RunEffect(effect, oldPic, newPic, 32, options);
    EXPECT_EQ(run.Frames, k + 1) << "effect " << effect;
    EXPECT_FALSE(run.FrameLines(k + 1).empty()) << "effect " << effect;
    EXPECT_TRUE(run.SawFinal()) << "effect " << effect;
    EXPECT_EQ(run.Screen, newPic) << "effect " << effect;
  }
}

}  // namespace glimmer::testing
