#include "gfx/Orientation.h"

#include <algorithm>
#include <cstring>

#include "gfx/Exif.h"

namespace glimmer {

int ExifOrientation(std::span<const uint8_t> app1) {
  const ExifReader exif(app1);
  if (!exif.Valid()) return kOrientationUpright;
  const std::optional<ExifReader::Entry> e = exif.Find(exif.FirstIfd(), 0x0112);
  // SHORT, one value, stored in the first two bytes of the value field.
  if (!e || e->Type != 3 || e->Count != 1) return kOrientationUpright;
  const int value = static_cast<int>(exif.U16(e->ValueAt));
  return value >= 1 && value <= 8 ? value : kOrientationUpright;
}

std::span<const uint8_t> JpegExifPayload(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
  size_t pos = 2;
  while (pos + 4 <= jpeg.size()) {
    if (jpeg[pos] != 0xFF) return {};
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
      return jpeg.subspan(pos + 4, length - 2);
    pos += 2 + length;
  }
  return {};
}

int JpegOrientation(std::span<const uint8_t> jpeg) {
  const std::span<const uint8_t> app1 = JpegExifPayload(jpeg);
  return app1.empty() ? kOrientationUpright : ExifOrientation(app1);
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
