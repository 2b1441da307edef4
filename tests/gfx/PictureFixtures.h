// Picture files made in code for the codec tests: Windows bitmaps and icons
// of every layout, GIF and TIFF files written through their libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/Bitmap32.h"

namespace glimmer::fixtures {

void Put16(std::vector<uint8_t>& v, uint32_t x);
void Put32(std::vector<uint8_t>& v, uint32_t x);

struct BmpLayout {
  int headerSize = 40;  // 12 (OS/2 core), 40, 52, 56, 108, 124
  int width = 0;
  int height = 0;  // negative: rows stored top-down
  int bpp = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks;    // red, green, blue[, alpha]
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint8_t> bits;      // pixel data exactly as stored
  bool fileHeader = true;         // false: packed DIB
  bool iconHeight = false;        // height field doubled, as inside an icon
};
std::vector<uint8_t> BuildBmp(const BmpLayout& layout);

// Rows (in file order) padded to 4 bytes each, concatenated.
std::vector<uint8_t> PadRows(const std::vector<std::vector<uint8_t>>& rows);

// An icon file holding the given images (each a packed DIB or a PNG file).
std::vector<uint8_t> BuildIco(const std::vector<std::vector<uint8_t>>& images);

// A GIF written with giflib: indices row by row, palette 0x00RRGGBB.
struct GifLayout {
  int screenWidth = 0, screenHeight = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint32_t> palette;  // power-of-two size
  std::vector<uint8_t> indices;   // width * height, top row first
  int transparent = -1;
  bool interlace = false;
};
std::vector<uint8_t> BuildGif(const GifLayout& layout);

// A TIFF written with libtiff (through a temporary file).
struct TiffLayout {
  int width = 0, height = 0;
  int samples = 3;  // 1 grey, 3 RGB, 4 RGBA (unassociated alpha)
  int compression = 1;  // COMPRESSION_NONE, 5 = LZW, ...
  std::vector<uint8_t> samplesData;  // width * height * samples, top row first
  int pages = 1;                     // later pages repeat the first inverted
  bool onlyFirstRow = false;         // write just one row of data (for size tests)
};
std::vector<uint8_t> BuildTiff(const TiffLayout& layout);

// A JPEG written with libjpeg from raw samples: 1 (grey) or 4 (CMYK, stored
// inverted with an Adobe marker, as Adobe applications write it) components.
std::vector<uint8_t> BuildJpeg(int width, int height, int components, const std::vector<uint8_t>& samples);

// A deterministic picture with many colours.
Bitmap32 NoisePicture(int width, int height, uint32_t seed);
// A smooth picture (gentle gradients) that JPEG reproduces closely.
Bitmap32 SmoothPicture(int width, int height);

}  // namespace glimmer::fixtures
