// Feeds arbitrary bytes to the picture decoders. The first byte chooses the
// format (by extension); the rest is the file. Damaged input may only raise
// PictureError.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kExts[] = {"bmp", "dib", "ico", "jpg", "png", "gif", "tif"};
  if (size < 1) return 0;
  const char* ext = kExts[data[0] % (sizeof kExts / sizeof kExts[0])];
  try {
    glimmer::Bitmap32 picture = glimmer::DecodePicture(std::span<const uint8_t>(data + 1, size - 1), ext);
    if (static_cast<int64_t>(picture.Width()) * picture.Height() > glimmer::kMaxPicturePixels) __builtin_trap();
  } catch (const glimmer::PictureError&) {
  }
  return 0;
}
