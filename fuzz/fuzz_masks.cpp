// Feeds arbitrary bytes to the mask decoder and composes a small picture
// through whatever it decodes. Input: one byte for the mask format (0 BMP,
// 1 PNG, 2 GIF), four bytes for the target rectangle (which may reach
// outside the frame), then the mask file. Damaged masks may only raise
// PictureError; the composition may touch only the rectangle's colours.
//
// With GLIMMER_FUZZ_SEEDS=<dir> in the environment the program writes a few
// small masks of each format there and stops, as a starting corpus.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "gfx/ImageCodec.h"
#include "slides/Filters.h"
#include "slides/Fitting.h"

namespace {

using namespace glimmer;

constexpr int kFrameW = 16, kFrameH = 12;

Bitmap32 Pattern(int w, int h, uint32_t salt) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t v = static_cast<uint32_t>(x * 37 + y * 101) * 2654435761u ^ salt;
      b.Set(x, y, v);
    }
  }
  return b;
}

void WriteSeed(const std::string& dir, const std::string& name, uint8_t format, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> input = {format, 0xFE, 0x02, 20, 9};
  input.insert(input.end(), file.begin(), file.end());
  const std::string path = dir + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
}

void WriteSeeds(const std::string& dir) {
  const Bitmap32 small = Pattern(5, 3, 0x80402010u);
  const Bitmap32 wide = Pattern(17, 2, 0x00FF00FFu);
  Bitmap32 clear = Pattern(4, 4, 0);
  for (int y = 0; y < 4; ++y) clear.Set(y, y, 0x00000000u);
  WriteSeed(dir, "bmp24", 0, EncodeBmp(small, 24));
  WriteSeed(dir, "bmp32", 0, EncodeBmp(wide, 32));
  WriteSeed(dir, "png", 1, EncodePng(small));
  WriteSeed(dir, "png-alpha", 1, EncodePng(clear));
  WriteSeed(dir, "gif", 2, EncodeGif(wide));
  WriteSeed(dir, "gif-clear", 2, EncodeGif(clear));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("GLIMMER_FUZZ_SEEDS")) {
    WriteSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int format = data[0] % 3;
  const int left = static_cast<int8_t>(data[1]) % 24, top = static_cast<int8_t>(data[2]) % 24;
  const Rect rect{left, top, left + data[3] % 48, top + data[4] % 48};
  Bitmap32 mask;
  try {
    mask = DecodeMask(std::span<const uint8_t>(data + 5, size - 5), format);
  } catch (const PictureError&) {
    return 0;
  }
  if (static_cast<int64_t>(mask.Width()) * mask.Height() > kMaxPicturePixels) __builtin_trap();

  static const Bitmap32 picture = Pattern(7, 5, 0xFF000000u);
  Bitmap32 frame = Pattern(kFrameW, kFrameH, 0x5A5A5A5Au);
  const Bitmap32 before = frame;
  ComposePicture(picture, frame, rect, &mask);
  for (int y = 0; y < kFrameH; ++y) {
    for (int x = 0; x < kFrameW; ++x) {
      const Pixel was = before.At(x, y), now = frame.At(x, y);
      const bool inside = x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
      // The frame's alpha stays, and outside the rectangle everything does.
      if ((now >> 24) != (was >> 24) || (!inside && now != was)) __builtin_trap();
    }
  }
  return 0;
}
