#include "slides/Filters.h"

#include <algorithm>
#include <array>

#include "gfx/Arith.h"
#include "gfx/ByteOrder.h"
#include "gfx/PixelMath.h"
#include "gfx/ImageCodec.h"
#include "gfx/Resample.h"

namespace glimmer {

void ApplyFilter(Bitmap32& bitmap, int filter) {
  if (filter == kFilterMirror) {
    MirrorBitmap(bitmap);
  } else if (filter == kFilterGrey) {
    GrayscaleBitmap(bitmap);
  }
}

void MirrorBitmap(Bitmap32& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    Pixel* row = bitmap.Row(y);
    std::reverse(row, row + bitmap.Width());
  }
}

namespace {

// The three weighted terms per byte value, each product rounded once to
// extended precision exactly as the per-pixel expression would be.
struct GreyTerms {
  std::array<long double, 256> blue, green, red;
  GreyTerms() {
    for (int v = 0; v < 256; ++v) {
      blue[v] = 0.3L * v;
      green[v] = 0.6L * v;
      red[v] = 0.1L * v;
    }
  }
};

const GreyTerms& Terms() {
  static const GreyTerms terms;
  return terms;
}

}  // namespace

int GreyValue(uint8_t b0, uint8_t b1, uint8_t b2) {
  const GreyTerms& t = Terms();
  return Round(t.blue[b0] + t.green[b1] + t.red[b2]);
}

void GrayscaleBitmap(Bitmap32& bitmap) {
  // Pictures hold few distinct colours compared with their pixel count; the
  // last result is reused along runs of equal pixels.
  Pixel last = 0;
  Pixel lastGrey = 0;
  bool haveLast = false;
  Pixel* p = bitmap.Bits();
  const size_t n = static_cast<size_t>(bitmap.Width()) * bitmap.Height();
  for (size_t i = 0; i < n; ++i) {
    const Pixel v = p[i] & 0x00FFFFFFu;
    if (!haveLast || v != last) {
      const uint32_t g = static_cast<uint32_t>(GreyValue(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
      last = v;
      lastGrey = g | (g << 8) | (g << 16);
      haveLast = true;
    }
    p[i] = lastGrey;
  }
}

std::string MaskFileName(int format) {
  switch (format) {
    case kMaskBmp:
      return "SSMASK.bmp";
    case kMaskPng:
      return "SSMASK.png";
    default:
      return "SSMASK.gif";
  }
}

int BmpBitsPerPixel(std::span<const uint8_t> data) {
  if (data.size() < 30 || data[0] != 'B' || data[1] != 'M') return 0;
  if (le::U32(&data[14]) == 12) return le::U16(&data[24]);  // BITMAPCOREHEADER
  return le::U16(&data[28]);
}

Bitmap32 DecodeMask(std::span<const uint8_t> data, int format) {
  if (format == kMaskBmp) {
    Bitmap32 mask = DecodePicture(data, "bmp");
    if (BmpBitsPerPixel(data) != 32) {
      MakeOpaque(mask);
    }
    return mask;
  }
  Bitmap32 picture = DecodePicture(data, format == kMaskPng ? "png" : "gif");
  // Drawn over black: transparent parts stay black, then everything opaque.
  Pixel* p = picture.Bits();
  const size_t n = static_cast<size_t>(picture.Width()) * picture.Height();
  for (size_t i = 0; i < n; ++i) p[i] = Opaque(BlendColour(kAlphaMask, p[i], p[i] >> 24));
  return picture;
}

}  // namespace glimmer
