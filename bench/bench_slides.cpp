// Composition of a large picture into full-HD and 4K frames, the
// background gradient styles at 4K, and a pan-and-zoom frame at 4K on one
// and on several threads.
#include <benchmark/benchmark.h>

#include "gfx/Bitmap32.h"
#include "gfx/RowBands.h"
#include "slides/Background.h"
#include "slides/Fitting.h"
#include "slides/PanZoom.h"

namespace {

using namespace glimmer;

// Opaque pattern computed from the coordinates alone, each channel wrapping at 256. For x = 3, y =
// 1 red is 2, green 9 and blue 5, giving 0xFF020905.
Bitmap32 MakePicture(int w, int h) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    Pixel* row = b.Row(y);
    for (int x = 0; x < w; ++x) {
      row[x] = 0xFF000000u | static_cast<uint32_t>((x ^ y) & 0xFF) << 16 |
               static_cast<uint32_t>((x * 3) & 0xFF) << 8 | static_cast<uint32_t>((y * 5) & 0xFF);
    }
  }
  return b;
}

// Built on the first call and kept, so the 24 million pixels are generated once for all the
// compose runs, outside their timed loops.
const Bitmap32& BigPicture() {
  static const Bitmap32 picture = MakePicture(6000, 4000);
  return picture;
}

void BM_ComposePicture(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0));
  const int H = static_cast<int>(state.range(1));
  const bool withMask = state.range(2) != 0;
  const Bitmap32& picture = BigPicture();
  Bitmap32 frame(W, H);
  // Cleared once, not per iteration: later iterations compose over the previous result, and the
  // clear stays out of the timing.
  frame.Clear(0xFF203040u);
  // Made even when range(2) is 0; the null pointer passed in the loop is what selects the unmasked
  // case.
  Bitmap32 mask = MakePicture(800, 600);
  const Rect rect = FitRect(W, H, picture.Width(), picture.Height());
  for (auto _ : state) {
    ComposePicture(picture, frame, rect, withMask ? &mask : nullptr);
    benchmark::DoNotOptimize(frame.Bits());
  }
}
BENCHMARK(BM_ComposePicture)
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMillisecond);

void BM_PaintGradient(benchmark::State& state) {
  const int style = static_cast<int>(state.range(0));
  Bitmap32 canvas(3840, 2160);
  for (auto _ : state) {
    PaintGradient(canvas, GradientStyleTable(style), 0x00FF8000u, Rect{0, 0, 3840, 2160}, 0x000040FFu);
    benchmark::DoNotOptimize(canvas.Bits());
  }
  state.SetLabel("GradientStyle " + std::to_string(style));
}
// DenseRange includes both ends, so styles 1 to 8 each get a run.
BENCHMARK(BM_PaintGradient)->DenseRange(1, 8)->Unit(benchmark::kMillisecond);

void BM_PanZoomFrame(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const Bitmap32 slide = MakePicture(3840, 2160);
  Bitmap32 frame(3840, 2160);
  // Constructed before the loop and reused, so setting up the bands is not charged to the frames.
  RowBands bands(threads);
  const PanZoomPath path = MakePanZoomPath(60, slide.Width(), slide.Height(), PanZoomSeed(0));
  for (auto _ : state) {
    // The constant 0.5 on one path makes every iteration draw the same crop, so the times do not
    // mix different zooms.
    DrawCrop(frame, slide, PanZoomAt(path, 0.5), &bands);
    benchmark::DoNotOptimize(frame.Bits());
  }
  state.SetLabel(std::to_string(threads) + " thread(s)");
}
// Wall time is needed here: by default the library counts the processor time of the benchmark's
// own thread, which would miss work done on other threads.
BENCHMARK(BM_PanZoomFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
