// Runs one whole effect through the real driver, synchronously on the test
// thread, on a virtual clock and an in-memory screen, and keeps its trace.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "gfx/Bitmap32.h"
#include "platform/Clock.h"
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
  RecordingTarget target(newPic.Width(), newPic.Height());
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

}  // namespace glimmer::testing
