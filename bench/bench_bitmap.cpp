// Per-frame bitmap primitives of the transitions at 1920x1080 and 3840x2160:
// stretching copy (enlarging and reducing), 1:1 copy and constant-opacity blend;
// and the crossfade's whole-frame blend on each instruction set.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "gfx/Bitmap32.h"
#include "gfx/PixelRows.h"

namespace {

using glimmer::Bitmap32;
using glimmer::Rect;

Bitmap32 Pattern(int w, int h) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Set(x, y, 0xFF000000u | static_cast<uint32_t>(x * 2654435761u ^ y));
  return b;
}

void BM_StretchCopyEnlarge(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Bitmap32 src = Pattern(w * 2 / 3, h * 2 / 3), dst(w, h);
  for (auto _ : state) {
    glimmer::StretchCopy(dst, dst.BoundsRect(), src, src.BoundsRect());
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_StretchCopyEnlarge)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_StretchCopyReduce(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Bitmap32 src = Pattern(w, h), dst(w, h);
  for (auto _ : state) {
    glimmer::StretchCopy(dst, Rect{0, 0, w * 3 / 4, h * 3 / 4}, src, src.BoundsRect());
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_StretchCopyReduce)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// Reducing across only: the horizontal zoom doors stretch half the picture
// into a strip of full height.
void BM_StretchCopyNarrow(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Bitmap32 src = Pattern(w / 2, h), dst(w, h);
  for (auto _ : state) {
    glimmer::StretchCopy(dst, Rect{0, 0, w * 3 / 8, h}, src, src.BoundsRect());
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_StretchCopyNarrow)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// One zoom door: the left half of a full picture squeezed into a strip of
// full height whose width is range(2) per mille of the half; every column
// of the source is read unless the strip is very narrow.
void BM_StretchCopyDoor(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int strip = std::max(1, static_cast<int>(w / 2 * state.range(2) / 1000));
  Bitmap32 src = Pattern(w, h), dst(w, h);
  for (auto _ : state) {
    glimmer::StretchCopy(dst, Rect{0, 0, strip, h}, src, Rect{0, 0, w / 2, h});
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_StretchCopyDoor)
    ->ArgsProduct({{3840}, {2160}, {20, 100, 250, 500, 900}})
    ->Unit(benchmark::kMillisecond);

void BM_CopyRect(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Bitmap32 src = Pattern(w, h), dst(w, h);
  for (auto _ : state) {
    glimmer::CopyRect(dst, 0, 0, src, src.BoundsRect());
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_CopyRect)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_BlendConstant(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Bitmap32 src = Pattern(w, h), dst(w, h);
  for (auto _ : state) {
    glimmer::BlendConstant(dst, 0, 0, src, src.BoundsRect(), 100);
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_BlendConstant)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// The fades' whole-frame blend; isa: 0 SSE2, 1 AVX2, 2 AVX-512.
void BM_MixOpaqueFrame(benchmark::State& state) {
  const auto isa = static_cast<glimmer::RowIsa>(state.range(0));
  if (!glimmer::RowIsaSupported(isa)) {
    state.SkipWithError("this CPU lacks the instruction set");
    return;
  }
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  Bitmap32 p = Pattern(w, h), b = Pattern(h, w), dst(w, h);
  for (auto _ : state) {
    glimmer::MixOpaqueRowOn(isa, dst.Bits(), p.Bits(), b.Bits(), static_cast<size_t>(w) * h, 100);
    benchmark::DoNotOptimize(dst.Bits());
  }
}
// 256x256 stays in the core's cache: the kernel's own cost, without the wait
// for memory that the 4K frame adds.
BENCHMARK(BM_MixOpaqueFrame)
    ->ArgNames({"isa", "w", "h"})
    ->ArgsProduct({{0, 1, 2}, {256}, {256}})
    ->ArgsProduct({{0, 1, 2}, {3840}, {2160}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
