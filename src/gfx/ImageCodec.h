// Picture decoding by file extension (without regard to case) and encoding
// for tools and test fixtures.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/Bitmap32.h"

namespace glimmer {

// A picture that cannot be decoded: unknown or unsupported format, damaged
// data, or dimensions beyond kMaxPicturePixels.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pixel buffers larger than this are refused before allocation.
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;

// ext with or without its dot: ".jpg", "PNG", ".Bmp" ... Alpha is kept where
// the format has it (PNG, GIF transparency, 32-bit BMP, ICO); formats without
// alpha give alpha 255.
Bitmap32 DecodePicture(std::span<const uint8_t> data, std::string_view ext);
// Reads the file and decodes it by the extension of its name.
Bitmap32 LoadPictureFile(const std::string& path);
// True when DecodePicture knows the extension.
bool IsSupportedPictureExt(std::string_view ext);

// Encoders. Bmp: 24-bit (alpha dropped) or 32-bit; Jpeg: quality 1..100;
// Png keeps alpha; Gif: one frame, colours reduced to 256 (exact when the
// picture has at most 256 colours, else ordered dithering onto a fixed
// palette). Jpeg and Gif ignore alpha.
std::vector<uint8_t> EncodeBmp(const Bitmap32& bitmap, int bitsPerPixel = 24);
std::vector<uint8_t> EncodePng(const Bitmap32& bitmap);
std::vector<uint8_t> EncodeJpeg(const Bitmap32& bitmap, int quality = 90);
std::vector<uint8_t> EncodeGif(const Bitmap32& bitmap);
// An animated GIF that loops forever; delayCs is the frame time in 1/100 s.
std::vector<uint8_t> EncodeAnimatedGif(const std::vector<Bitmap32>& frames, int delayCs);

void WriteFileBytes(const std::string& path, std::span<const uint8_t> data);
std::vector<uint8_t> ReadFileBytes(const std::string& path);

}  // namespace glimmer
