// Picture decoding: a 6000 x 4000 JPEG and PNG, made in code and encoded
// once before timing.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "gfx/ImageCodec.h"

namespace {

using glimmer::Bitmap32;

// Photo-like content: broad gradients with some grain, so that neither
// codec sees an unrealistically easy picture.
Bitmap32 MakePhoto(int w, int h) {
  Bitmap32 b(w, h);
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y) {
    glimmer::Pixel* row = b.Row(y);
    for (int x = 0; x < w; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      int grain = static_cast<int>(s & 15) - 8;
      auto c = [&](int v) { return static_cast<uint32_t>(std::clamp(v + grain, 0, 255)); };
      uint32_t r = c(x * 255 / w), g = c(y * 255 / h), bl = c(((x / 37 + y / 29) & 1) ? 180 : 60);
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | bl;
    }
  }
  return b;
}

const Bitmap32& Photo() {
  static const Bitmap32 photo = MakePhoto(6000, 4000);
  return photo;
}

void BM_DecodeJpeg6000x4000(benchmark::State& state) {
  static const std::vector<uint8_t> jpeg = glimmer::EncodeJpeg(Photo(), 90);
  for (auto _ : state) {
    Bitmap32 b = glimmer::DecodePicture(jpeg, "jpg");
    benchmark::DoNotOptimize(b.Bits());
  }
  state.counters["file_MB"] = jpeg.size() / 1e6;
  state.counters["Mpixel/s"] = benchmark::Counter(24.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeJpeg6000x4000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecodePng6000x4000(benchmark::State& state) {
  static const std::vector<uint8_t> png = glimmer::EncodePng(Photo());
  for (auto _ : state) {
    Bitmap32 b = glimmer::DecodePicture(png, "png");
    benchmark::DoNotOptimize(b.Bits());
  }
  state.counters["file_MB"] = png.size() / 1e6;
  state.counters["Mpixel/s"] = benchmark::Counter(24.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodePng6000x4000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
