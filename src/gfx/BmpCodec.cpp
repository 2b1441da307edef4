// Windows bitmaps (BMP, DIB, RLE) and icons, read by our own code so that
// every header variant and the alpha byte are under exact control.
#include <algorithm>
#include <array>
#include <bit>

#include "gfx/ByteOrder.h"
#include "gfx/CodecCommon.h"

namespace glimmer::codec {

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4, kBiPng = 5,
                   kBiAlphaBitfields = 6;
constexpr Pixel kOpaqueBlack = 0xFF000000u;

// One normalised form for all accepted header layouts: ParseHeader fills it, and DecodeDib and
// DecodeRle work from it without caring how long the original header was. The sizes are 64-bit so
// that negating the lowest 32-bit height cannot overflow.
struct DibHeader {
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // positive; see topDown
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = kBiRgb;
  uint32_t sizeImage = 0;
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
  bool hasMasks = false;
  size_t masksEnd = 0;  // offset of the palette
  size_t paletteEntries = 0;
  size_t paletteEntrySize = 4;
};

[[noreturn]] void Damaged(const char* what) { throw PictureError(std::string("BMP: ") + what); }

// Reads a field only if headerSize covers it, and headerSize is first held to at most dib.size();
// the le helpers check no bounds themselves. On return the size is positive and has passed
// CheckPictureSize, and the bit count suits the compression, except for embedded JPEG and PNG,
// where it is not looked at.
DibHeader ParseHeader(std::span<const uint8_t> dib, bool icon) {
  DibHeader h;
  if (dib.size() < 4) Damaged("truncated header");
  h.headerSize = le::U32(dib.data());
  if (h.headerSize < 12 || h.headerSize > dib.size()) Damaged("bad header size");
  const uint8_t* p = dib.data();
  int64_t rawHeight;
  if (h.headerSize == 12) {  // OS/2 1.x core header
    h.width = le::U16(p + 4);
    rawHeight = static_cast<int16_t>(le::U16(p + 6));
    h.bpp = le::U16(p + 10);
    h.paletteEntrySize = 3;
  } else {
    if (h.headerSize < 16) Damaged("bad header size");
    h.width = static_cast<int32_t>(le::U32(p + 4));
    rawHeight = static_cast<int32_t>(le::U32(p + 8));
    h.bpp = le::U16(p + 14);
    // OS/2 2.x headers may stop after any field; missing fields are zero.
    if (h.headerSize >= 20) h.compression = le::U32(p + 16);
    if (h.headerSize >= 24) h.sizeImage = le::U32(p + 20);
    if (h.headerSize >= 36) h.paletteEntries = le::U32(p + 32);
    // OS/2 2.x reuses 3 and 4 for Huffman and RLE24.
    if (h.headerSize != 40 && h.headerSize < 52 && (h.compression == 3 || h.compression == 4)) {
      throw PictureError("BMP: unsupported OS/2 compression");
    }
  }
  h.masksEnd = h.headerSize;
  if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
    h.hasMasks = true;
    // Headers of 52 bytes or more contain the masks. A shorter one is followed by three or four
    // 4-byte masks, which pushes the palette back: with a 40-byte header and three masks it starts
    // at 40 + 12 = 52.
    if (h.headerSize >= 52) {
      for (int i = 0; i < 3; ++i) h.masks[i] = le::U32(p + 40 + 4 * i);
      if (h.headerSize >= 56) h.masks[3] = le::U32(p + 52);
    } else {
      const int n = h.compression == kBiAlphaBitfields ? 4 : 3;
      if (dib.size() < h.headerSize + 4u * n) Damaged("truncated bit fields");
      for (int i = 0; i < n; ++i) h.masks[i] = le::U32(p + h.headerSize + 4 * i);
      h.masksEnd += 4u * n;
    }
  }
  if (rawHeight < 0) {
    h.topDown = true;
    rawHeight = -rawHeight;
  }
  h.height = icon ? rawHeight / 2 : rawHeight;  // an icon's height counts its AND mask too
  if (h.width <= 0 || h.height <= 0) Damaged("bad dimensions");
  CheckPictureSize(h.width, h.height);

  switch (h.compression) {
    case kBiRgb:
      if (h.bpp != 1 && h.bpp != 2 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32) {
        Damaged("unsupported bit count");
      }
      break;
    case kBiRle8:
      if (h.bpp != 8) Damaged("RLE8 needs 8 bits per pixel");
      break;
    case kBiRle4:
      if (h.bpp != 4) Damaged("RLE4 needs 4 bits per pixel");
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (h.bpp != 16 && h.bpp != 32) Damaged("bit fields need 16 or 32 bits per pixel");
      break;
    case kBiJpeg:
    case kBiPng:
      break;
    default:
      throw PictureError("BMP: unsupported compression");
  }
  if (h.bpp <= 8) {
    // A count of zero stands for the full palette, for example 16 entries at 4 bits. A count that
    // is too large is not rejected here, because DecodeDib limits it to the bytes present.
    const size_t full = size_t{1} << h.bpp;
    if (h.paletteEntries == 0) h.paletteEntries = full;
  } else if (h.paletteEntries > 65536) {
    Damaged("bad palette size");
  }
  return h;
}

// Value of one bit-field channel scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    // A zero mask keeps max at 0, for which Get returns 0 instead of dividing by it. Shifting here
    // would be undefined, since countr_zero(0) is 32.
    if (m != 0) {
      shift = std::countr_zero(m);
      max = m >> shift;
    }
  }
  uint32_t Get(uint32_t v) const {
    if (max == 0) return 0;
    // Rounds to nearest: mask 0x7C00 has shift 10 and max 31, so a field value of 16 gives (4080 +
    // 15) / 31 = 132. The product is 64-bit because a wide mask times 255 would overflow 32 bits.
    return static_cast<uint32_t>((uint64_t{(v & mask) >> shift} * 255 + max / 2) / max);
  }
};

// Moves a cursor (x, y) through the picture in file row order; put flips y unless the rows are
// top-down. The caller must fill out beforehand, since skipped pixels are not written. Decoding
// stops at an end-of-bitmap code or once y passes the last row, and running out of bytes before
// that throws.
void DecodeRle(const DibHeader& h, std::span<const uint8_t> bits, const std::vector<Pixel>& palette,
               Bitmap32& out) {
  const bool four = h.compression == kBiRle4;
  const int64_t w = h.width, ht = h.height;
  auto colour = [&](unsigned idx) { return idx < palette.size() ? palette[idx] : kOpaqueBlack; };
  auto put = [&](int64_t x, int64_t y, unsigned idx) {
    if (x < w && y < ht) out.Set(static_cast<int>(x), static_cast<int>(h.topDown ? y : ht - 1 - y), colour(idx));
  };
  size_t pos = 0;
  int64_t x = 0, y = 0;
  while (y < ht) {
    // pos never exceeds bits.size(), because the bytes are checked before each advance, so this
    // unsigned subtraction cannot wrap.
    if (bits.size() - pos < 2) Damaged("truncated RLE data");
    // A nonzero first byte is a run length and the second its colour. In RLE4 the second holds two
    // alternating indices, so 5 and 0x12 paint 1, 2, 1, 2, 1. A first byte of zero turns the
    // second into an escape code.
    const unsigned a = bits[pos], b = bits[pos + 1];
    pos += 2;
    if (a > 0) {
      // Pixels past the row end are dropped.
      for (unsigned i = 0; i < a && x < w; ++i, ++x) put(x, y, four ? ((i & 1) ? (b & 15) : (b >> 4)) : b);
      continue;
    }
    if (b == 0) {  // end of line
      x = 0;
      ++y;
    } else if (b == 1) {  // end of bitmap
      break;
    } else if (b == 2) {  // delta
      if (bits.size() - pos < 2) Damaged("truncated RLE data");
      x += bits[pos];
      y += bits[pos + 1];
      pos += 2;
    } else {  // absolute run of b pixels, padded to a 16-bit boundary
      // Three pixels take 2 bytes in RLE4 and need no padding; in RLE8 they take 3 bytes and one
      // pad byte.
      size_t bytes = four ? (b + 1) / 2 : b;
      bytes += bytes & 1;
      if (bits.size() - pos < bytes) Damaged("truncated RLE data");
      for (unsigned i = 0; i < b; ++i, ++x) {
        const uint8_t v = bits[pos + (four ? i / 2 : i)];
        put(x, y, four ? ((i & 1) ? (v & 15) : (v >> 4)) : v);
      }
      pos += bytes;
    }
  }
}

// pixelOffset: where the pixels start, relative to dib; -1 when they follow
// the palette directly (packed DIB, icon). For icons, alpha comes from the
// AND mask unless the 32-bit pixels carry it.
Bitmap32 DecodeDib(std::span<const uint8_t> dib, int64_t pixelOffset, bool icon) {
  const DibHeader h = ParseHeader(dib, icon);
  // Only whole entries that fit in the data count, so paletteEnd stays within dib and the subspan
  // below is in range whatever count the header claims.
  const size_t paletteAvail = (dib.size() - std::min(dib.size(), h.masksEnd)) / h.paletteEntrySize;
  const size_t paletteEnd = h.masksEnd + std::min(h.paletteEntries, paletteAvail) * h.paletteEntrySize;
  std::vector<Pixel> palette;
  if (h.bpp <= 8) {
    const size_t n = std::min({h.paletteEntries, paletteAvail, size_t{256}});
    palette.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* e = dib.data() + h.masksEnd + i * h.paletteEntrySize;
      // Entries are stored as blue, green, red; a fourth byte is ignored and the colour made
      // opaque. Indices beyond a short palette are drawn as opaque black later on.
      palette[i] = kOpaqueBlack | (uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0];
    }
  }
  size_t offset = paletteEnd;
  // An offset that points into the header or masks is ignored like -1, and the pixels are taken
  // from the end of the palette.
  if (pixelOffset >= static_cast<int64_t>(h.masksEnd)) {
    if (pixelOffset > static_cast<int64_t>(dib.size())) Damaged("pixel data missing");
    offset = static_cast<size_t>(pixelOffset);
  }
  std::span<const uint8_t> bits = dib.subspan(offset);

  if (h.compression == kBiJpeg || h.compression == kBiPng) {
    // The size field can only cut off trailing bytes; zero or a value beyond the data leaves
    // everything up to the end.
    if (h.sizeImage != 0 && h.sizeImage < bits.size()) bits = bits.first(h.sizeImage);
    return h.compression == kBiJpeg ? DecodeJpeg(bits) : DecodePng(bits);
  }

  const int w = static_cast<int>(h.width), ht = static_cast<int>(h.height);
  if (h.compression == kBiRle8 || h.compression == kBiRle4) {
    // Two bytes paint at most 255 pixels; ends of lines and deltas skip more,
    // so allow far more than runs alone, and any small picture.
    constexpr int64_t kRlePixelsPerByte = 1024, kAlwaysAllowed = 65536;
    const int64_t pixels = int64_t{w} * ht;
    if (pixels > kAlwaysAllowed) CheckDataCanFill(bits.size(), pixels, kRlePixelsPerByte);
    Bitmap32 out(w, ht);
    out.Clear(kOpaqueBlack);  // pixels an RLE stream skips stay black
    DecodeRle(h, bits, palette, out);
    return out;
  }

  // Checked before allocating, so that a small damaged file cannot make us
  // clear a huge buffer.
  const size_t stride = ((static_cast<size_t>(w) * h.bpp + 31) / 32) * 4;
  const size_t lastRow = (static_cast<size_t>(w) * h.bpp + 7) / 8;
  if (bits.size() < stride * (ht - 1) + lastRow) Damaged("truncated pixel data");
  Bitmap32 out(w, ht);

  std::array<uint32_t, 4> masks = h.masks;
  bool keepFourthByte = false;
  if (!h.hasMasks) {
    if (h.bpp == 16) masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (h.bpp == 32) masks = {0xFF0000, 0xFF00, 0xFF, 0}, keepFourthByte = true;
  } else if (h.bpp == 32 && masks[3] == 0 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) {
    keepFourthByte = true;  // a 32-bit file's fourth byte is its alpha
  }
  const Channel cr(masks[0]), cg(masks[1]), cb(masks[2]), ca(masks[3]);
  const bool plain32 = h.bpp == 32 && keepFourthByte;

  for (int fy = 0; fy < ht; ++fy) {
    const uint8_t* s = bits.data() + stride * fy;
    Pixel* d = out.Row(h.topDown ? fy : ht - 1 - fy);
    switch (h.bpp) {
      case 1:
      case 2:
      case 4:
      case 8: {
        const int bpp = h.bpp, perByte = 8 / bpp;
        const unsigned mask = (1u << bpp) - 1;
        for (int x = 0; x < w; ++x) {
          // The leftmost pixel sits in the highest bits: at 2 bits per pixel, x = 2 shifts by 8 -
          // 2 - 4 = 2.
          const unsigned idx = (s[x / perByte] >> (8 - bpp - (x % perByte) * bpp)) & mask;
          d[x] = idx < palette.size() ? palette[idx] : kOpaqueBlack;
        }
        break;
      }
      case 16:
        for (int x = 0; x < w; ++x) {
          const uint32_t v = le::U16(s + 2 * x);
          const uint32_t a = masks[3] ? ca.Get(v) : 255;
          d[x] = (a << 24) | (cr.Get(v) << 16) | (cg.Get(v) << 8) | cb.Get(v);
        }
        break;
      case 24:
        for (int x = 0; x < w; ++x, s += 3) d[x] = kOpaqueBlack | (uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0];
        break;
      case 32:
        if (plain32) {
          // The bytes blue, green, red, alpha read as one little-endian number already form a
          // Pixel.
          for (int x = 0; x < w; ++x) d[x] = le::U32(s + 4 * x);
        } else {
          for (int x = 0; x < w; ++x) {
            const uint32_t v = le::U32(s + 4 * x);
            const uint32_t a = masks[3] ? ca.Get(v) : 255;
            d[x] = (a << 24) | (cr.Get(v) << 16) | (cg.Get(v) << 8) | cb.Get(v);
          }
        }
        break;
    }
  }

  if (icon) {
    // The AND mask follows: 1 bit per pixel, set = transparent. It is used
    // unless 32-bit pixels carry an alpha channel of their own.
    const size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    // The mask starts after the full stride of the last row, so here that row's padding must
    // exist. The mask itself must be present too, even if the pixels' own alpha then wins.
    const size_t andStart = stride * ht;
    if (bits.size() < andStart + andStride * ht) Damaged("truncated icon mask");
    bool alphaFromPixels = false;
    if (h.bpp == 32) {
      const Pixel* px = out.Bits();
      const size_t n = static_cast<size_t>(w) * ht;
      // One nonzero alpha byte is enough to ignore the mask. If all are zero the mask decides, as
      // the icon would otherwise be wholly invisible.
      for (size_t i = 0; i < n && !alphaFromPixels; ++i) alphaFromPixels = (px[i] >> 24) != 0;
    }
    if (!alphaFromPixels) {
      for (int fy = 0; fy < ht; ++fy) {
        Pixel* d = out.Row(h.topDown ? fy : ht - 1 - fy);
        const uint8_t* m = bits.data() + andStart + andStride * fy;
        for (int x = 0; x < w; ++x) {
          const bool clear = (m[x >> 3] >> (7 - (x & 7))) & 1;
          d[x] = (d[x] & 0xFFFFFFu) | (clear ? 0u : kOpaqueBlack);
        }
      }
    }
  }
  return out;
}

// A packed DIB has no signature, so only these header sizes are taken as evidence of one. Behind a
// BM file header, ParseHeader accepts other sizes as well.
bool LooksLikeDibHeader(std::span<const uint8_t> data) {
  if (data.size() < 4) return false;
  switch (le::U32(data.data())) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
  }
}

}  // namespace

Bitmap32 DecodeBmp(std::span<const uint8_t> data) {
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
    if (data.size() < 18) Damaged("truncated header");
    const uint32_t offBits = le::U32(data.data() + 10);
    // offBits counts from the start of the file, but dib begins 14 bytes later: 54 becomes 40,
    // directly behind a 40-byte header.
    const int64_t pixelOffset = offBits >= 14 ? int64_t{offBits} - 14 : -1;
    return DecodeDib(data.subspan(14), pixelOffset, false);
  }
  // A packed DIB: the info header without the file header.
  if (LooksLikeDibHeader(data)) return DecodeDib(data, -1, false);
  throw PictureError("not a BMP file");
}

Bitmap32 DecodeIco(std::span<const uint8_t> data) {
  if (data.size() < 6 || le::U16(data.data()) != 0 || (le::U16(data.data() + 2) != 1 && le::U16(data.data() + 2) != 2)) {
    throw PictureError("not an icon file");
  }
  const size_t count = le::U16(data.data() + 4);
  if (count == 0) throw PictureError("icon has no images");
  if (data.size() < 6 + 16 * count) throw PictureError("icon: truncated directory");

  // The largest image (by pixel count, then bit depth), judged by the
  // embedded image's own header rather than the directory's byte fields.
  std::span<const uint8_t> best;
  int64_t bestArea = -1;
  int bestBpp = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data.data() + 6 + 16 * i;
    const uint32_t size = le::U32(e + 8), offset = le::U32(e + 12);
    // An entry that starts outside the file is skipped and one that runs past the end is clipped,
    // so a bad entry does not cost the others.
    if (offset >= data.size() || size == 0) continue;
    std::span<const uint8_t> image = data.subspan(offset, std::min<size_t>(size, data.size() - offset));
    int64_t w, h;
    int bpp;
    if (IsPngSignature(image)) {
      if (image.size() < 26) continue;
      w = (int64_t{image[16]} << 24) | (int64_t{image[17]} << 16) | (int64_t{image[18]} << 8) | image[19];
      h = (int64_t{image[20]} << 24) | (int64_t{image[21]} << 16) | (int64_t{image[22]} << 8) | image[23];
      bpp = 32;
    } else {
      if (image.size() < 16 || le::U32(image.data()) < 16) continue;
      w = static_cast<int32_t>(le::U32(image.data() + 4));
      h = std::abs(int64_t{static_cast<int32_t>(le::U32(image.data() + 8))}) / 2;
      bpp = le::U16(image.data() + 14);
    }
    if (w <= 0 || h <= 0) continue;
    // At equal area the greater depth wins, so 32x32 at 32 bits replaces 32x32 at 8 bits; on a
    // full tie the earlier entry stays. best is a view into data, not a copy.
    if (w * h > bestArea || (w * h == bestArea && bpp > bestBpp)) {
      best = image;
      bestArea = w * h;
      bestBpp = bpp;
    }
  }
  if (best.empty()) throw PictureError("icon: no readable image");
  if (IsPngSignature(best)) return DecodePng(best);
  return DecodeDib(best, -1, true);
}

}  // namespace glimmer::codec

namespace glimmer {

// Writes a 14-byte file header, a 40-byte info header and then the rows, hence the pixel offset of
// 54. DecodeBmp reads the result back; 24 bits drop the alpha, 32 bits keep it.
std::vector<uint8_t> EncodeBmp(const Bitmap32& bitmap, int bitsPerPixel) {
  if (bitsPerPixel != 24 && bitsPerPixel != 32) throw PictureError("BMP: only 24 or 32 bits per pixel");
  if (bitmap.Empty()) throw PictureError("cannot encode an empty picture");
  const int w = bitmap.Width(), h = bitmap.Height();
  const size_t stride = ((static_cast<size_t>(w) * bitsPerPixel + 31) / 32) * 4;
  const size_t imageSize = stride * h;
  // The file header stores the total size in 32 bits.
  if (imageSize + 54 > 0xFFFFFFFFu) throw PictureError("picture too large for BMP");
  std::vector<uint8_t> out;
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  using codec::PutLe16;
  using codec::PutLe32;
  PutLe32(out, static_cast<uint32_t>(54 + imageSize));
  PutLe32(out, 0);
  PutLe32(out, 54);
  PutLe32(out, 40);
  PutLe32(out, static_cast<uint32_t>(w));
  PutLe32(out, static_cast<uint32_t>(h));  // positive: bottom-up rows
  PutLe16(out, 1);
  PutLe16(out, static_cast<uint32_t>(bitsPerPixel));
  PutLe32(out, 0);  // BI_RGB; a 32-bit file's fourth byte is its alpha
  PutLe32(out, static_cast<uint32_t>(imageSize));
  PutLe32(out, 2835);  // 72 dpi
  PutLe32(out, 2835);
  PutLe32(out, 0);
  PutLe32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    const Pixel* row = bitmap.Row(y);
    const size_t start = out.size();
    if (bitsPerPixel == 32) {
      for (int x = 0; x < w; ++x) PutLe32(out, row[x]);
    } else {
      for (int x = 0; x < w; ++x) {
        out.push_back(static_cast<uint8_t>(row[x]));
        out.push_back(static_cast<uint8_t>(row[x] >> 8));
        out.push_back(static_cast<uint8_t>(row[x] >> 16));
      }
    }
    // Fills the row up to stride with zeros: 5 pixels at 24 bits take 15 bytes and gain one, while
    // 32-bit rows gain none.
    out.resize(start + stride, 0);
  }
  return out;
}

}  // namespace glimmer
