// Per-frame cost of every transition effect: one whole transition through the
// driver into an in-memory screen, on a virtual clock so that waits cost
// nothing, at the step count the slideshow passes at speed 4 for the width
// ((W div 4) div 4 * 4). ms_per_frame: the time of the frame loop (first
// frame start to the final full frame) / frame starts; the benchmark's own
// time is the whole transition, picture copies included.
//
// Names are effect/NNN_family/WxH, so --benchmark_filter=zoom or =1920 picks
// a family or a size. BENCH_EFFECT_MAX_FRAMES=k aborts each run after k frames
// for a quick look (the per-frame figure then covers the first k frames only).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/VirtualClock.h"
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

// Counts frame starts and times the frame loop on the worker: from the first
// frame start to the final full frame, so the per-frame figure leaves out the
// picture copies made once per transition. Tells the waiting main thread when
// the final frame is reached, so that it does not compete for a core.
class FrameCounter : public TransObserver {
 public:
  explicit FrameCounter(int maxFrames) : maxFrames_(maxFrames) {}
  void OnFrameStart() override {
    if (frames == 0) first_ = std::chrono::steady_clock::now();
    int n = ++frames;
    if (maxFrames_ > 0 && n >= maxFrames_) Trans().TransitionAbort = true;
  }
  void OnPublish(PublishKind kind, const Rect&, const Rect&) override {
    if (kind != PublishKind::Final) return;
    std::lock_guard lock(mutex_);
    loopSeconds = frames > 0 ? std::chrono::duration<double>(std::chrono::steady_clock::now() - first_).count() : 0;
    finished_ = true;
    cv_.notify_all();
  }
  void WaitForFinal() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return finished_; });
  }
  std::atomic<int> frames{0};
  double loopSeconds = 0;

 private:
  int maxFrames_;
  std::chrono::steady_clock::time_point first_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool finished_ = false;
};

void RunEffect(benchmark::State& state, int effect, int w, int h) {
  const Pictures& pics = PicturesFor(w, h);
  const char* cap = std::getenv("BENCH_EFFECT_MAX_FRAMES");
  const int maxFrames = cap ? std::atoi(cap) : 0;
  const int steps = SpeedSteps(w);
  double loopSeconds = 0;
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
    RunTransition(env, pics.to, effect, kDelay, steps, false);
    counter.WaitForFinal();
    JoinTransitionWorker();
    loopSeconds += counter.loopSeconds;
    frames += counter.frames.load();
  }
  state.counters["steps"] = steps;
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["ms_per_frame"] = frames > 0 ? loopSeconds * 1000.0 / static_cast<double>(frames) : 0.0;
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
