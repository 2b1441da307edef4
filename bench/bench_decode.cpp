// Picture decoding: a 6000 x 4000 JPEG and PNG, made in code and encoded
// once before timing.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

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

const std::vector<uint8_t>& Jpeg() {
  static const std::vector<uint8_t> jpeg = glimmer::EncodeJpeg(Photo(), 90);
  return jpeg;
}

void BM_DecodeJpeg6000x4000(benchmark::State& state) {
  const std::vector<uint8_t>& jpeg = Jpeg();
  for (auto _ : state) {
    Bitmap32 b = glimmer::DecodePicture(jpeg, "jpg");
    benchmark::DoNotOptimize(b.Bits());
  }
  state.counters["file_MB"] = jpeg.size() / 1e6;
  state.counters["Mpixel/s"] = benchmark::Counter(24.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeJpeg6000x4000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#if __has_include("gfx/Orientation.h")
// Decoding for display: 1/2 in the DCT domain (what a 3000 x 2000 target
// gets), compared with the full decode above in the same run.
void BM_DecodeJpeg6000x4000Half(benchmark::State& state) {
  for (auto _ : state) {
    glimmer::SizedPicture p =
        glimmer::DecodePictureForSize(Jpeg(), "jpg", [](int w, int h) { return std::pair{w / 2, h / 2}; });
    benchmark::DoNotOptimize(p.Pixels.Bits());
  }
}
BENCHMARK(BM_DecodeJpeg6000x4000Half)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Full size into a buffer kept across decodes, as the player's preparation
// does: the decode loop itself, without faulting in 96 MB every time.
void BM_DecodeJpeg6000x4000Reused(benchmark::State& state) {
  glimmer::SizedPicture p;
  for (auto _ : state) {
    glimmer::DecodePictureForSize(Jpeg(), "jpg", [](int w, int h) { return std::pair{w, h}; }, p);
    benchmark::DoNotOptimize(p.Pixels.Bits());
  }
}
BENCHMARK(BM_DecodeJpeg6000x4000Reused)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 1/2 into a kept buffer: compare with Reused above and with djpeg -scale 1/2.
void BM_DecodeJpeg6000x4000HalfReused(benchmark::State& state) {
  glimmer::SizedPicture p;
  for (auto _ : state) {
    glimmer::DecodePictureForSize(Jpeg(), "jpg", [](int w, int h) { return std::pair{w / 2, h / 2}; }, p);
    benchmark::DoNotOptimize(p.Pixels.Bits());
  }
}
BENCHMARK(BM_DecodeJpeg6000x4000HalfReused)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

// libjpeg-turbo's own djpeg on the same file, output discarded, timed by the
// child's processor time (user + system); the tiny file's run is the cost of
// starting the process, to subtract.
void RunDjpeg(benchmark::State& state, const std::vector<uint8_t>& data, const char* name,
              const char* scale = "1/1") {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  glimmer::WriteFileBytes(path, data);
  for (auto _ : state) {
    pid_t pid;
    const char* argv[] = {"djpeg", "-scale", scale, "-outfile", "/dev/null", path.c_str(), nullptr};
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
      state.SkipWithError("djpeg not found (libjpeg-turbo-progs)");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // The child's processor time, comparable with the CPU column of the
    // in-process decodes (the wall time includes the process start).
    state.SetIterationTime(static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
  }
  std::filesystem::remove(path);
}
void BM_Djpeg6000x4000(benchmark::State& state) { RunDjpeg(state, Jpeg(), "bench-djpeg-big.jpg"); }
BENCHMARK(BM_Djpeg6000x4000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
// DCT scaling saves the inverse transform, upsampling and colour conversion
// of the pixels left out, never the entropy decoding of the whole file: 1/8
// is close to the floor of any reduced decode of this file.
void BM_Djpeg6000x4000Half(benchmark::State& state) { RunDjpeg(state, Jpeg(), "bench-djpeg-big.jpg", "1/2"); }
BENCHMARK(BM_Djpeg6000x4000Half)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
void BM_Djpeg6000x4000Eighth(benchmark::State& state) { RunDjpeg(state, Jpeg(), "bench-djpeg-big.jpg", "1/8"); }
BENCHMARK(BM_Djpeg6000x4000Eighth)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
void BM_DjpegProcessStart(benchmark::State& state) {
  static const std::vector<uint8_t> tiny = glimmer::EncodeJpeg(Bitmap32(8, 8), 90);
  RunDjpeg(state, tiny, "bench-djpeg-tiny.jpg");
}
BENCHMARK(BM_DjpegProcessStart)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();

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
