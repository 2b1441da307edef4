// Per-frame cost of every transition effect: one whole transition through the
// driver into an in-memory screen, on a virtual clock so that waits cost
// nothing, at the step count the slideshow passes at speed 4 for the width
// ((W div 4) div 4 * 4). Reported per frame: total time / frame starts.
//
// Names are effect/NNN_family/WxH, so --benchmark_filter=zoom or =1920 picks
// a family or a size. BENCH_EFFECT_MAX_FRAMES=k aborts each run after k frames
// for a quick look (the per-frame figure then covers the first k frames only).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Random.h"
#include "trans/Catalogue.h"
#include "trans/InlineInvoker.h"
#include "trans/RecordingTarget.h"
#include "trans/TransThread.h"

namespace glimmer {
namespace {

constexpr int kSpeed = 4;
constexpr int kDelay = 9;

int SpeedSteps(int width) { return ((width / kSpeed) / 4) * 4; }

Bitmap32 Picture(int w, int h, uint32_t seed) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    Pixel* row = b.Row(y);
    for (int x = 0; x < w; ++x) {
      row[x] = 0xFF000000u | ((x + seed) & 0xFF) << 16 | ((y * 3 + seed) & 0xFF) << 8 | ((x ^ y) & 0xFF);
    }
  }
  return b;
}

struct Pictures {
  Bitmap32 from, to;
};

const Pictures& PicturesFor(int w, int h) {
  static std::map<std::pair<int, int>, std::unique_ptr<Pictures>> cache;
  auto& p = cache[{w, h}];
  if (!p) p = std::make_unique<Pictures>(Pictures{Picture(w, h, 1), Picture(w, h, 77)});
  return *p;
}

class FrameCounter : public TransObserver {
 public:
  explicit FrameCounter(int maxFrames) : maxFrames_(maxFrames) {}
  void OnFrameStart() override {
    int n = ++frames;
    if (maxFrames_ > 0 && n >= maxFrames_) Trans().TransitionAbort = true;
  }
  std::atomic<int> frames{0};

 private:
  int maxFrames_;
};

void RunEffect(benchmark::State& state, int effect, int w, int h) {
  const Pictures& pics = PicturesFor(w, h);
  const char* cap = std::getenv("BENCH_EFFECT_MAX_FRAMES");
  const int maxFrames = cap ? std::atoi(cap) : 0;
  const int steps = SpeedSteps(w);
  double seconds = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RecordingTarget target(w, h);
    target.SetRecording(false);
    target.Show(pics.from);
    InlineInvoker invoker;
    VirtualClock clock;
    StdRandom rng(1);
    FrameCounter counter(maxFrames);
    TransEnv env{&target, &invoker, &clock, &rng, &counter};
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    RunTransition(env, pics.to, effect, kDelay, steps, true);
    JoinTransitionWorker();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frames += counter.frames.load();
  }
  state.counters["steps"] = steps;
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["ms_per_frame"] = frames > 0 ? seconds * 1000.0 / static_cast<double>(frames) : 0.0;
}

const bool kRegistered = [] {
  for (const auto& e : EffectCatalogue()) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
      char name[96];
      std::snprintf(name, sizeof name, "effect/%03d_%s/%dx%d", e.Number, std::string(FamilyName(e.Family)).c_str(),
                    w, h);
      benchmark::RegisterBenchmark(name, [n = e.Number, w = w, h = h](benchmark::State& s) { RunEffect(s, n, w, h); })
          ->Iterations(1)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace glimmer

BENCHMARK_MAIN();
