/*
 * Implements the test side of the saver: an invoker that stands in for the main thread's message
 * loop, small picture packages, and a window on fakes with an orderly teardown. Work from other
 * threads collects in PumpInvoker's queue and runs only when the test thread pumps it, so a test
 * that waits for a worker has to wait through PumpUntil. The transition flags are global to the
 * process, which is why SaverUnderTest resets them at both ends of its life.
 */
#include "AppFixture.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace glimmer::testing {

void PumpInvoker::Invoke(const std::function<void()>& fn) {
  if (std::this_thread::get_id() == main_) {
    fn();
    return;
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    // Capturing fn by reference works because the caller stays below until done is set. done
    // itself is shared, as the queued closure still touches it while the caller may already be
    // returning.
    queue_.push_back([&fn, done] {
      fn();
      done->store(true);
    });
  }
  while (!done->load()) std::this_thread::yield();
}

void PumpInvoker::Post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(fn));
}

void PumpInvoker::ProcessPending() {
  if (std::this_thread::get_id() != main_) return;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock, so the work may post more work without deadlocking; the loop picks
    // that up as well.
    fn();
  }
}

bool PumpInvoker::PumpUntil(const std::function<bool()>& pred) {
  for (int i = 0; i < 10000000; ++i) {
    ProcessPending();
    if (pred()) return true;
    std::this_thread::yield();
  }
  return pred();
}

std::vector<uint8_t> SolidBmp(int w, int h, Pixel p) {
  Bitmap32 b(w, h);
  b.Clear(p);
  return EncodeBmp(b, 24);
}

Pixel Palette(int i) {
  static const Pixel colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
  return colours[i % 6];
}

int PaletteIndex(Pixel p) {
  // Compares the whole pixel, alpha included.
  for (int i = 0; i < 6; ++i)
    if (Palette(i) == p) return i;
  return -1;
}

PackageContent PicturePackage(int n) {
  PackageContent c;
  c.Trailer.Seconds = 5;
  c.Trailer.EffectSpeed = 10;
  c.Trailer.GradientStyle = 1;
  c.Trailer.BackgroundColor1 = 0x00402010;
  c.Trailer.BackgroundColor2 = 0x00402010;
  c.Trailer.ExitMouseMove = 1;
  c.Trailer.ExitMouseButton = 1;
  c.Trailer.ExitKeyboard = 1;
  c.Trailer.ExitESC = 1;
  c.ExtraData[kTitleText] = "Fixture Saver";
  c.ExtraData[kEffectText] = std::string(1, static_cast<char>(115));  // a fade
  for (int i = 0; i < n; ++i) {
    ImageItem item;
    item.Entry.Ext = ExtField::Of(".bmp");
    // Colours repeat after six pictures: item 6 looks like item 0.
    item.Data = SolidBmp(64, 48, Palette(i));
    c.Images.push_back(item);
  }
  return c;
}

std::string WritePackageFile(const PackageContent& content) {
  static int counter = 0;
  const auto dir = std::filesystem::temp_directory_path() / ("glimmer-app-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The process id and the counter keep files of parallel test runs and of repeated calls apart.
  const std::string path = (dir / ("saver" + std::to_string(++counter) + ".scr")).string();
  WriteFileBytes(path, WritePackage(content));
  return path;
}

void ResetTransitionFlags() {
  Trans().TransitionAbort = false;
  Trans().TransitionBusy = false;
  Trans().SkipFinalFrame = false;
}

SaverUnderTest::SaverUnderTest(std::vector<std::string> args, const std::string& exe, int screenW, int screenH,
                               HostedTarget hosted, bool threadedPrefetch)
    : Form(S.Journal, screenW, screenH) {
  ResetTransitionFlags();
  SaverContext context;
  context.ExePath = exe;
  context.Arguments = std::move(args);
  context.Invoker = &Invoker;
  context.Hosted = hosted;
  context.Sound = &Sound;
  context.ThreadedPrefetch = threadedPrefetch;
  Window = std::make_unique<TSSWindow>(Form, S.Make(), context);
  Form.Window = Window.get();
}

SaverUnderTest::~SaverUnderTest() {
  // Let a transition still running finish before the window goes.
  Trans().SkipFinalFrame = true;
  // Set after SkipFinalFrame, so a worker that sees the abort also finds the final frame switched
  // off.
  Trans().TransitionAbort = true;
  // Pumps while waiting, because the worker may itself be blocked in Invoke.
  Invoker.PumpUntil([] { return !Trans().TransitionBusy.load(); });
  // A plain copy joins the finished worker, so nothing posts to the invoker
  // after this.
  TImage32 scratch;
  TransEnv env{&scratch, &Invoker, &S.Clk, &S.Rng, nullptr};
  RunTransition(env, Bitmap32(1, 1), 0, 0, 4, false);
  Invoker.ProcessPending();
  // Detached first, so a Close on the form no longer reaches the window being destroyed.
  Form.Window = nullptr;
  Window.reset();
  ResetTransitionFlags();
}

}  // namespace glimmer::testing
