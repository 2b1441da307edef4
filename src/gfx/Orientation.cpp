#include "gfx/Orientation.h"

#include <algorithm>
#include <cstring>

namespace glimmer {

namespace {

uint32_t Read16(const uint8_t* p, bool little) {
  return little ? static_cast<uint32_t>(p[0] | p[1] << 8) : static_cast<uint32_t>(p[0] << 8 | p[1]);
}
uint32_t Read32(const uint8_t* p, bool little) {
  return little ? Read16(p, true) | Read16(p + 2, true) << 16 : Read16(p, false) << 16 | Read16(p + 2, false);
}

}  // namespace

int ExifOrientation(std::span<const uint8_t> app1) {
  constexpr uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (app1.size() < 6 + 8 || std::memcmp(app1.data(), kExif, 6) != 0) return kOrientationUpright;
  const std::span<const uint8_t> tiff = app1.subspan(6);
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    little = false;
  } else {
    return kOrientationUpright;
  }
  if (Read16(tiff.data() + 2, little) != 42) return kOrientationUpright;
  const uint64_t ifd = Read32(tiff.data() + 4, little);
  if (ifd + 2 > tiff.size()) return kOrientationUpright;
  const uint32_t count = Read16(tiff.data() + ifd, little);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t entry = ifd + 2 + uint64_t{12} * i;
    if (entry + 12 > tiff.size()) break;
    const uint8_t* e = tiff.data() + entry;
    if (Read16(e, little) != 0x0112) continue;
    // SHORT, one value, stored in the first two bytes of the value field.
    if (Read16(e + 2, little) != 3 || Read32(e + 4, little) != 1) return kOrientationUpright;
    const int value = static_cast<int>(Read16(e + 8, little));
    return value >= 1 && value <= 8 ? value : kOrientationUpright;
  }
  return kOrientationUpright;
}

int JpegOrientation(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return kOrientationUpright;
  size_t pos = 2;
  while (pos + 4 <= jpeg.size()) {
    if (jpeg[pos] != 0xFF) return kOrientationUpright;
    const uint8_t marker = jpeg[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // scan data or end: no more headers
    const size_t length = static_cast<size_t>(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
    if (length < 2 || pos + 2 + length > jpeg.size()) break;
    // The first EXIF segment decides.
    if (marker == 0xE1 && length - 2 >= 6 && std::memcmp(jpeg.data() + pos + 4, "Exif\0", 6) == 0)
      return ExifOrientation(jpeg.subspan(pos + 4, length - 2));
    pos += 2 + length;
  }
  return kOrientationUpright;
}

void ApplyOrientation(Bitmap32& bitmap, int orientation) {
  if (orientation < 2 || orientation > 8 || bitmap.Empty()) return;
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  if (orientation == 2 || orientation == 3 || orientation == 4) {
    // Same size: rows reversed and/or rows swapped, in place.
    if (orientation != 4)
      for (int y = 0; y < h; ++y) std::reverse(bitmap.Row(y), bitmap.Row(y) + w);
    if (orientation != 2)
      for (int y = 0; y < h / 2; ++y) std::swap_ranges(bitmap.Row(y), bitmap.Row(y) + w, bitmap.Row(h - 1 - y));
    return;
  }
  // Quarter turns: output (x, y) of an h x w picture reads source (sx, sy).
  Bitmap32 out;
  out.SetSizeUninit(h, w);
  constexpr int kTile = 64;  // keeps both the rows read and the rows written in cache
  for (int ty = 0; ty < w; ty += kTile) {
    for (int tx = 0; tx < h; tx += kTile) {
      const int yEnd = std::min(ty + kTile, w);
      const int xEnd = std::min(tx + kTile, h);
      for (int y = ty; y < yEnd; ++y) {
        Pixel* dst = out.Row(y);
        for (int x = tx; x < xEnd; ++x) {
          int sx, sy;
          switch (orientation) {
            case 5: sx = y, sy = x; break;                  // transpose
            case 6: sx = y, sy = h - 1 - x; break;          // quarter turn clockwise
            case 7: sx = w - 1 - y, sy = h - 1 - x; break;  // transverse
            default: sx = w - 1 - y, sy = x; break;         // 8: anticlockwise
          }
          dst[x] = bitmap.At(sx, sy);
        }
      }
    }
  }
  bitmap = std::move(out);
}

}  // namespace glimmer
