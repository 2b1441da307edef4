// The slideshow as it runs, without a display: a generated collection of
// camera-sized JPEGs (6000 x 4000, quality 90, photo-like) shown at
// 3840 x 2160, twice round, with transitions on their worker. Reports peak
// resident memory against the picture cache's budget, the time from each
// timer tick to the first frame of its transition, and the longest time the
// main thread was busy at once.
//
//   bench_slideshow [PICTURES [BUDGET_MB]]      (defaults 200 and the default budget)
//   bench_slideshow --saver FILE [BUDGET_MB]    a saver made elsewhere (glimmerbox build)
//   bench_slideshow --photos DIR N              only writes N such JPEGs (with an EXIF
//                                               date taken) into DIR, for glimmerbox build
// --rounds R shows the collection R times (default 2); --slow MS lists
// each tick slower than MS to its first frame. --pan-zoom N and
// --fill-behind set the photo settings of the run; the CPU
// time used per second of the run is reported, so that runs with and
// without them compare.
//
// The item timer runs on real time; the transition's frame pacing on a
// virtual clock, so that effects run as fast as they are computed.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/SaverMain.h"
#include "gfx/ImageCodec.h"
#include "package/PackageWriter.h"
#include "package/PackageReader.h"
#include "package/PhotoSettings.h"
#include "package/SaverSettings.h"
#include "gfx/PhotoFixtures.h"
#include "platform/FakeServices.h"
#include "trans/TransThread.h"

#if __has_include("app/SlidePictures.h")
#define GLIMMER_BENCH_PREFETCH 1
#include "package/CacheBudget.h"
#endif

namespace glimmer {
namespace {

using Steady = std::chrono::steady_clock;
double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Main-thread work: Invoke from another thread waits until the bench's loop
// has run it; Post queues.
class LoopInvoker final : public MainThreadInvoker {
 public:
  void Invoke(const std::function<void()>& fn) override {
    if (std::this_thread::get_id() == main_) {
      fn();
      return;
    }
    std::unique_lock lock(mutex_);
    bool done = false;
    queue_.push_back([&] {
      fn();
      std::lock_guard inner(doneMutex_);
      done = true;
      doneCv_.notify_all();
    });
    lock.unlock();
    std::unique_lock wait(doneMutex_);
    doneCv_.wait(wait, [&] { return done; });
  }
  void Post(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  void ProcessPending() override {}
  // Runs one queued call; returns its duration, or a negative value when none.
  double RunOne() {
    std::function<void()> fn;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return -1;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    const auto t0 = Steady::now();
    fn();
    return Ms(Steady::now() - t0);
  }

 private:
  std::thread::id main_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  std::mutex doneMutex_;
  std::condition_variable doneCv_;
};

// A timer on real time, fired by the bench's loop.
class LoopTimer final : public Timer {
 public:
  void SetInterval(uint32_t ms) override {
    interval_ = ms;
    start_ = Steady::now();
  }
  uint32_t Interval() const override { return interval_; }
  void SetEnabled(bool enabled) override {
    if (enabled && !enabled_) start_ = Steady::now();
    enabled_ = enabled;
  }
  bool Enabled() const override { return enabled_; }
  void SetOnTimer(std::function<void()> handler) override { handler_ = std::move(handler); }
  bool Due() const { return enabled_ && Steady::now() - start_ >= std::chrono::milliseconds(interval_); }
  void Fire() {
    start_ = Steady::now();
    if (handler_) handler_();
  }

 private:
  uint32_t interval_ = 1000;
  bool enabled_ = false;
  Steady::time_point start_ = Steady::now();
  std::function<void()> handler_;
};

class LoopTimers final : public TimerFactory {
 public:
  std::unique_ptr<Timer> CreateTimer() override {
    auto t = std::make_unique<LoopTimer>();
    all.push_back(t.get());
    return t;
  }
  std::vector<LoopTimer*> all;
};

class NoPanel final : public FormPanel {
 public:
  std::string Name() const override { return "PanelDisplay"; }
  void SetVisible(bool) override {}
  bool Visible() const override { return false; }
  Rect Bounds() const override { return {}; }
  void SetBounds(const Rect&) override {}
  void BringToFront() override {}
  void* NativeHost() override { return this; }
};

// The full-screen window without a display.
class HeadlessForm final : public SaverForm {
 public:
  HeadlessForm(int w, int h) : w_(w), h_(h) { image_.SetViewSize(w, h); }
  void HideApplicationWindow() override {}
  void SetApplicationToolWindow(bool) override {}
  bool EmbedInto(uint64_t) override { return false; }
  void SetWindowState(WindowState s) override { state_ = s; }
  WindowState GetWindowState() const override { return state_; }
  void SetBorderStyle(BorderStyle) override {}
  void SetStayOnTop(bool) override {}
  Rect Bounds() const override { return SizeRect(w_, h_); }
  void SetBounds(const Rect&) override {}
  void SetClientSize(int, int) override {}
  int ClientWidth() const override { return w_; }
  int ClientHeight() const override { return h_; }
  void ScaleControls(int, int) override {}
  void CenterOnScreen() override {}
  std::vector<FormPanel*> Panels() override { return {&panel_}; }
  void SetSystemCommandHook(bool) override {}
  void TerminateApplication() override { terminated_ = true; }
  bool TerminationRequested() const override { return terminated_; }
  int ScreenWidth() const override { return w_; }
  int ScreenHeight() const override { return h_; }
  void SetApplicationTitle(const std::string&) override {}
  std::string ApplicationTitle() const override { return "bench"; }
  void SetCaption(const std::string&) override {}
  void SetColor(uint32_t) override {}
  TImage32& Image32() override { return image_; }
  FormPanel& PanelDisplay() override { return panel_; }
  void ShowPreviewPicture(const Bitmap32&) override {}
  void Hide() override {}
  void Close() override {}
  void SetMessageHook(bool) override {}
  std::unique_ptr<SecondScreenForm> CreateSecondForm(const Rect&) override { return nullptr; }

 private:
  int w_, h_;
  WindowState state_ = WindowState::Normal;
  bool terminated_ = false;
  NoPanel panel_;
  TImage32 image_;
};

// Photo-like: smooth light falloff, a few soft shapes and sensor grain, in a
// different arrangement per seed.
Bitmap32 MakePhoto(int w, int h, uint32_t seed) {
  Bitmap32 b(w, h);
  uint32_t s = seed * 2654435761u + 1;
  const int cx = w / 3 + static_cast<int>(seed * 977 % static_cast<uint32_t>(w / 3));
  const int cy = h / 3 + static_cast<int>(seed * 613 % static_cast<uint32_t>(h / 3));
  for (int y = 0; y < h; ++y) {
    Pixel* row = b.Row(y);
    for (int x = 0; x < w; ++x) {
      s ^= s << 13, s ^= s >> 17, s ^= s << 5;
      const int grain = static_cast<int>(s & 15) - 8;
      const int dx = (x - cx) / 16, dy = (y - cy) / 16;
      const int light = 255 - std::min(255, (dx * dx + dy * dy) / 64);
      auto c = [&](int v) { return static_cast<uint32_t>(std::clamp(v + grain, 0, 255)); };
      const int stripe = ((x / 150 + y / 110 + static_cast<int>(seed)) % 5) * 20;
      row[x] = 0xFF000000u | c(light * (x + 1) / w + stripe) << 16 | c(light * 3 / 4 + stripe / 2) << 8 |
               c(light * (h - y) / h);
    }
  }
  return b;
}

uint64_t PeakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
  return 0;
}

void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Camera files for a photo library: distinct photos with EXIF dates.
int WritePhotos(const std::string& dir, int count) {
  std::filesystem::create_directories(dir);
  std::atomic<size_t> bytes{0};
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
    workers.emplace_back([&] {
      for (int i; (i = next++) < count;) {
        char name[32], date[32];
        std::snprintf(name, sizeof name, "/IMG_%04d.jpg", i + 1);
        std::snprintf(date, sizeof date, "2024:%02d:%02d 12:%02d:00", i % 12 + 1, i % 28 + 1, i % 60);
        const std::vector<uint8_t> jpeg =
            fixtures::CameraJpeg(MakePhoto(6000, 4000, static_cast<uint32_t>(i + 1)), 90, {1, date, true});
        WriteFileBytes(dir + name, jpeg);
        bytes += jpeg.size();
      }
    });
  }
  for (std::thread& t : workers) t.join();
  std::printf("wrote %d photos 6000x4000 JPEG q90 to %s: %.1f MB\n", count, dir.c_str(), static_cast<double>(bytes.load()) / 1e6);
  return 0;
}

struct RunOptions {
  int Pictures = 200;
  int BudgetMb = 0;
  std::string Saver;  // a saver file instead of the generated collection
  int Rounds = 2;
  PhotoSettings Photos;
  double SlowMs = -1;  // ticks slower than this to the first frame are listed
};

int Run(const RunOptions& o) {
  constexpr int kW = 3840, kH = 2160;
  constexpr int kDistinct = 6;  // distinct photos, repeated; each item is cached on its own
  const int budgetMb = o.BudgetMb;
  int pictures = o.Pictures;
  std::string title = "Slideshow Bench";
  const std::string path = !o.Saver.empty() ? o.Saver : (std::filesystem::temp_directory_path() / ("bench-slideshow-" + std::to_string(getpid()) + ".scr")).string();
  if (!o.Saver.empty()) {
    const Package pkg = ReadPackage(o.Saver);
    pictures = static_cast<int>(pkg.Images.size());
    title = pkg.Title();
    std::printf("saver: %s, %d items, %.1f MB\n", o.Saver.c_str(), pictures,
                static_cast<double>(std::filesystem::file_size(o.Saver)) / 1e6);
  } else {
    std::vector<std::vector<uint8_t>> jpegs;
    for (int i = 0; i < kDistinct; ++i) jpegs.push_back(EncodeJpeg(MakePhoto(6000, 4000, static_cast<uint32_t>(i + 1)), 90));
    PackageContent c;
    c.Trailer.Seconds = 1;
    c.Trailer.EffectSpeed = 10;
    c.Trailer.GradientStyle = 1;
    c.Trailer.ExitKeyboard = 1;
    c.ExtraData[kTitleText] = "Slideshow Bench";
    c.ExtraData[kEffectText] = std::string(1, static_cast<char>(1));  // a slide: few pixels per frame
    for (int i = 0; i < pictures; ++i) {
      ImageItem item;
      item.Entry.Ext = ExtField::Of(".jpg");
      item.Data = jpegs[static_cast<size_t>(i % kDistinct)];
      item.Compress = false;
      c.Images.push_back(std::move(item));
    }
    WriteFileBytes(path, WritePackage(c));
    std::printf("collection: %d pictures 6000x4000 JPEG q90 (%d distinct, %.1f MB each), screen %dx%d\n", pictures,
                kDistinct, static_cast<double>(jpegs[0].size()) / 1e6, kW, kH);
  }
  testing::FakeServices s(7);
  LoopTimers timers;
  s.Screens.Rects = {SizeRect(kW, kH)};
  uint64_t budget = 0;
#ifdef GLIMMER_BENCH_PREFETCH
  if (budgetMb > 0) StoreCacheBudget(s.Registry, SettingsKey(title), static_cast<uint32_t>(budgetMb));
  budget = LoadCacheBudget(s.Registry, SettingsKey(title), PhysicalMemoryBytes());
#else
  (void)budgetMb;
#endif
  LoopInvoker invoker;
  HeadlessForm form(kW, kH);
  SaverContext context;
  context.ExePath = path;
  context.Arguments = {"/s"};
  context.Invoker = &invoker;
#ifdef GLIMMER_BENCH_PREFETCH
  context.ThreadedPrefetch = true;
#endif
  StorePhotoSettings(s.Registry, SettingsKey(title), o.Photos);
  Platform platform = s.Make(timers);
  ResetPeakRss();
  const uint64_t baseRss = PeakRssKb();

  std::atomic<int64_t> firstFrameNs{-1};
  std::atomic<int> presents{0};
  const auto epoch = Steady::now();
  form.Image32().OnPresent = [&](const Rect&) {
    ++presents;
    int64_t expected = -1;
    firstFrameNs.compare_exchange_strong(expected, (Steady::now() - epoch).count());
  };
  auto window = std::make_unique<TSSWindow>(form, platform, context);
  const auto t0 = Steady::now();
  window->Create();
  const double startup = Ms(Steady::now() - t0);
  LoopTimer* itemTimer = timers.all.at(0);

  std::vector<double> tickToFrame;
  double longestBusy = 0;
  std::vector<double> busy;
  int shown = 1;
  const int total = o.Rounds * pictures;
  const double cpu0 = CpuSeconds();
  const auto run0 = Steady::now();
  int64_t slideTickNs = -1;  // first tick of the slide under way
  const auto deadline = Steady::now() + std::chrono::seconds(30 + total * 8);
  while (shown < total && Steady::now() < deadline) {
    double d;
    while ((d = invoker.RunOne()) >= 0) {
      busy.push_back(d);
      longestBusy = std::max(longestBusy, d);
    }
    if (itemTimer->Due()) {
      const auto tick = Steady::now();
      if (slideTickNs < 0) {
        slideTickNs = (tick - epoch).count();
        firstFrameNs = -1;
      }
      const int before = presents.load();
      const bool transition = !Trans().TransitionBusy.load();
      const size_t cachedBefore = window->Cache() ? window->Cache()->Count() : 0;
      itemTimer->Fire();
      const double b = Ms(Steady::now() - tick);
      busy.push_back(b);
      longestBusy = std::max(longestBusy, b);
      if (transition && Trans().TransitionBusy.load()) {
        // Wait for the first frame, still serving the main thread's queue.
        while (firstFrameNs.load() < 0 && Trans().TransitionBusy.load()) {
          if ((d = invoker.RunOne()) >= 0) {
            busy.push_back(d);
            longestBusy = std::max(longestBusy, d);
          } else {
            std::this_thread::yield();
          }
        }
        if (firstFrameNs.load() >= 0) {
          const double ms = static_cast<double>(firstFrameNs.load() - slideTickNs) / 1e6;
          tickToFrame.push_back(ms);
          if (o.SlowMs >= 0 && ms > o.SlowMs) {
            const size_t cached = window->Cache() ? window->Cache()->Count() : 0;
            std::printf("slow tick: slide %d, %.1f ms to the first frame, %.1f ms in the tick, cache %zu -> %zu\n",
                        shown, ms, b, cachedBefore, cached);
          }
        }
        slideTickNs = -1;
        ++shown;
      } else if (presents.load() != before) {
        slideTickNs = -1;
        ++shown;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const uint64_t peak = PeakRssKb();
  const double runSeconds = Ms(Steady::now() - run0) / 1000, cpu = CpuSeconds() - cpu0;
  // Let the last transition end before the window goes.
  Trans().SkipFinalFrame = true;
  Trans().TransitionAbort = true;
  while (Trans().TransitionBusy.load()) invoker.RunOne();
  JoinTransitionWorker();
  while (invoker.RunOne() >= 0) {
  }
  window.reset();
  if (o.Saver.empty()) std::filesystem::remove(path);

  std::printf("slides shown: %d of %d\n", shown, total);
  std::printf("start-up to first picture: %.1f ms\n", startup);
  std::printf("peak RSS during the run: %.0f MB (at start %.0f MB); cache budget %s\n", static_cast<double>(peak) / 1024,
              static_cast<double>(baseRss) / 1024,
              budget ? (std::to_string(budget >> 20) + " MB, limit budget + 300 MB = " + std::to_string((budget >> 20) + 300) + " MB").c_str()
                     : "none (every picture kept)");
  std::sort(tickToFrame.begin(), tickToFrame.end());
  std::printf("tick -> first transition frame: median %.1f ms, max %.1f ms (%zu transitions)\n", Median(tickToFrame),
              tickToFrame.empty() ? 0.0 : tickToFrame.back(), tickToFrame.size());
  std::printf("CPU: %.0f ms per second of the run (%.1f s; PanZoom %d, FillBehind %s)\n", 1000 * cpu / runSeconds,
              runSeconds, o.Photos.PanZoom, o.Photos.FillBehind ? "on" : "off");
  std::printf("main thread busy: longest %.1f ms, median %.2f ms over %zu tasks\n", longestBusy, Median(busy), busy.size());
  return 0;
}

}  // namespace
}  // namespace glimmer

int main(int argc, char** argv) {
  glimmer::RunOptions o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--photos" && i + 2 < argc) return glimmer::WritePhotos(argv[i + 1], std::max(1, std::atoi(argv[i + 2])));
    if (a == "--saver" && i + 1 < argc) {
      o.Saver = argv[++i];
    } else if (a == "--pan-zoom" && i + 1 < argc) {
      o.Photos.PanZoom = std::clamp(std::atoi(argv[++i]), 0, glimmer::kMaxPanZoom);
    } else if (a == "--rounds" && i + 1 < argc) {
      o.Rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--slow" && i + 1 < argc) {
      o.SlowMs = std::atof(argv[++i]);
    } else if (a == "--fill-behind") {
      o.Photos.FillBehind = true;
    } else {
      positional.push_back(a);
    }
  }
  size_t next = 0;
  if (o.Saver.empty() && next < positional.size()) o.Pictures = std::max(1, std::atoi(positional[next++].c_str()));
  if (next < positional.size()) o.BudgetMb = std::atoi(positional[next].c_str());
  return glimmer::Run(o);
}
