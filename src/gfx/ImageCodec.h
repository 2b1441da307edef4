// Picture decoding by file extension (without regard to case) and encoding
// for tools and test fixtures.
#pragma once

#include <cstdint>
#include <functional>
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

// A picture that declares more pixels than allowed, or more than its data
// could ever fill: a decompression bomb, refused before anything is
// allocated. Unlike damaged data, trying it again can never help.
class PictureTooLarge : public PictureError {
 public:
  using PictureError::PictureError;
};

// Pixel buffers larger than this are refused before allocation.
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;

// ext with or without its dot: ".jpg", "PNG", ".Bmp" ... Alpha is kept where
// the format has it (PNG, GIF transparency, 32-bit BMP, ICO); formats without
// alpha give alpha 255. Metafiles are drawn over white at their natural size.
Bitmap32 DecodePicture(std::span<const uint8_t> data, std::string_view ext);
// Reads the file and decodes it by the extension of its name.
Bitmap32 LoadPictureFile(const std::string& path);

// A picture decoded for drawing at a known size: upright, and possibly
// smaller than its natural size, never smaller than what the caller needs.
struct SizedPicture {
  Bitmap32 Pixels;
  int NaturalWidth = 0;  // upright size of the picture as stored
  int NaturalHeight = 0;
};
// Width and height the caller will draw a picture of the natural size at.
using NeededSize = std::function<std::pair<int, int>(int naturalWidth, int naturalHeight)>;
// JPEG is reduced while decoding (1/2, 1/4, 1/8) as far as it stays at least
// the needed size; metafiles (WMF, EMF) are drawn at exactly the needed size;
// the other formats decode at full size.
SizedPicture DecodePictureForSize(std::span<const uint8_t> data, std::string_view ext, const NeededSize& needed);
// The same into out, reusing its buffer where the format allows (JPEG).
void DecodePictureForSize(std::span<const uint8_t> data, std::string_view ext, const NeededSize& needed,
                          SizedPicture& out);
void LoadPictureFileForSize(const std::string& path, const NeededSize& needed, SizedPicture& out);
// The file decoded for drawing stretched to width x height, aspect not
// kept: reduced as far as it still covers that size; full size when either
// is 0 or less.
Bitmap32 LoadPictureFileStretched(const std::string& path, int width, int height);
// The largest of 8, 4, 2 by which w x h can be divided (rounding up) and
// still cover needW x needH; 1 when none can.
int JpegScaleDenom(int w, int h, int needW, int needH);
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
// The file's bytes, or only its first `limit` bytes.
std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t limit = SIZE_MAX);

}  // namespace glimmer
