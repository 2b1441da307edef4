// GIF through giflib's record-level API: the decoder stops after the first
// image, the encoder writes single pictures and looping animations.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "gfx/CodecCommon.h"

namespace glimmer::codec {

namespace {

struct MemReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// giflib pulls its input through this callback. The count is capped at the bytes left, so pos
// cannot pass size, and a count smaller than len is how giflib learns that the data has run out.
int ReadFromMemory(GifFileType* gif, GifByteType* buf, int len) {
  auto* r = static_cast<MemReader*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(len < 0 ? 0 : len), r->size - r->pos);
  std::memcpy(buf, r->data + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

// Runs on every way out of DecodeGif, including its throws. The close result is dropped, since by
// then the pixels are either complete or an exception is on its way.
struct GifReadCloser {
  void operator()(GifFileType* gif) const {
    int err = 0;
    DGifCloseFile(gif, &err);
  }
};

// GifErrorString returns null for a code it has no text for, hence the fallback wording.
std::string GifMessage(int code) {
  const char* s = GifErrorString(code);
  return std::string("GIF: ") + (s ? s : "damaged file");
}

}  // namespace

Bitmap32 DecodeGif(std::span<const uint8_t> data) {
  if (data.size() < 6 || std::memcmp(data.data(), "GIF", 3) != 0) throw PictureError("not a GIF file");
  // Must be declared before gif: giflib keeps a pointer to it in UserData, and locals are
  // destroyed in reverse order, so the reader outlives the handle.
  MemReader reader{data.data(), data.size(), 0};
  int err = 0;
  std::unique_ptr<GifFileType, GifReadCloser> gif(DGifOpen(&reader, ReadFromMemory, &err));
  if (!gif) throw PictureError(GifMessage(err));

  // Holds the palette index from the latest graphics control extension read before the image. It
  // keeps its negative start value when there is none, and the range test further down then leaves
  // the palette alone.
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) throw PictureError(GifMessage(gif->Error));
    if (type == TERMINATE_RECORD_TYPE) throw PictureError("GIF: no image");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) throw PictureError(GifMessage(gif->Error));
      // ext is a length-prefixed block: ext[0] counts the data bytes that start at ext + 1. It is
      // null for an extension without data.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // The remaining sub-blocks have to be consumed, even for extensions that are ignored, or the
      // next record would be read from the middle of this one. A null ext marks the end of the
      // chain.
      while (ext) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) throw PictureError(GifMessage(gif->Error));
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) throw PictureError(GifMessage(gif->Error));
    const GifImageDesc& desc = gif->Image;
    // Widened to 64 bits so that the sums below cannot overflow. A frame 20 wide at left 90 on a
    // screen 100 wide gives a canvas of 110.
    const int64_t left = desc.Left, top = desc.Top, fw = desc.Width, fh = desc.Height;
    CheckPictureSize(fw, fh);
    // The canvas is the logical screen, grown when the frame reaches past it.
    const int64_t cw = std::max<int64_t>(gif->SWidth, left + fw);
    const int64_t ch = std::max<int64_t>(gif->SHeight, top + fh);
    CheckPictureSize(cw, ch);

    std::array<Pixel, 256> palette{};
    // Opaque black stands in for indices beyond a short colour map. The array has an entry for
    // each value a byte can take, so damaged pixel data cannot index outside it.
    palette.fill(0xFF000000u);
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (map && map->Colors) {
      int n = std::min(map->ColorCount, 256);
      for (int i = 0; i < n; ++i) {
        const GifColorType& c = map->Colors[i];
        palette[i] = 0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
      }
    } else {
      // With neither a local nor a global map, the indices are shown as a grey ramp: index 128
      // becomes 0xFF808080.
      for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (uint32_t(i) * 0x010101u);
    }
    // Has to follow the filling of the palette, which sets alpha 255 on each entry it writes.
    if (transparent >= 0 && transparent < 256) palette[transparent] = 0;

    Bitmap32 out(static_cast<int>(cw), static_cast<int>(ch));
    std::vector<GifPixelType> line(static_cast<size_t>(fw));
    // Decodes the next row of the stream into row y of the frame. giflib hands out rows strictly
    // in file order, so the caller supplies the y where each belongs. The canvas was sized to
    // contain the frame, which keeps the left and top offsets inside it.
    auto readRow = [&](int64_t y) {
      if (DGifGetLine(gif.get(), line.data(), static_cast<int>(fw)) == GIF_ERROR) {
        throw PictureError(GifMessage(gif->Error));
      }
      Pixel* row = out.Row(static_cast<int>(top + y)) + left;
      for (int64_t x = 0; x < fw; ++x) row[x] = palette[line[x]];
    };
    if (desc.Interlace) {
      // Interlaced files store the rows in four passes. For a height of 10 they arrive as 0, 8,
      // then 4, then 2, 6, then 1, 3, 5, 7, 9, so each row is filled exactly once.
      static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int64_t y = kStart[pass]; y < fh; y += kStep[pass]) readRow(y);
    } else {
      for (int64_t y = 0; y < fh; ++y) readRow(y);
    }
    return out;
  }
}

}  // namespace glimmer::codec

namespace glimmer {

namespace {

// giflib pushes its output through this callback and treats a count other than len as a failed
// write. UserData is the vector given to OpenWriter.
int WriteToVector(GifFileType* gif, const GifByteType* buf, int len) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), buf, buf + len);
  } catch (...) {
    return 0;  // giflib reports a write error; nothing may unwind through it
  }
  return len;
}

// Takes effect only when encoding is abandoned by an exception, because Finish releases the handle
// first. Closing may still write to the vector, so the vector must be declared before the handle.
struct GifWriteCloser {
  void operator()(GifFileType* gif) const {
    int err = 0;
    EGifCloseFile(gif, &err);
  }
};

struct MapFree {
  void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using MapPtr = std::unique_ptr<ColorMapObject, MapFree>;

// Turns giflib's status codes into exceptions. It reads gif->Error, so the handle must still be
// open.
void Check(int result, GifFileType* gif) {
  if (result == GIF_ERROR) throw PictureError("GIF encoding failed: " + std::string(GifErrorString(gif->Error)));
}

// Fixed palette: 6 levels of red, 7 of green, 6 of blue (252 colours).
constexpr int kLevelsR = 6, kLevelsG = 7, kLevelsB = 6;

// Builds the map in the order the dither tables assume: index = (r * 7 + g) * 6 + b, with r, g and
// b as level numbers. The highest is (5 * 7 + 6) * 6 + 5 = 251, which is white; entries 252 to 255
// stay black and unused. The size is 256 because giflib accepts only powers of two.
MapPtr FixedPaletteMap() {
  GifColorType colors[256] = {};
  for (int r = 0; r < kLevelsR; ++r)
    for (int g = 0; g < kLevelsG; ++g)
      for (int b = 0; b < kLevelsB; ++b) {
        GifColorType& c = colors[(r * kLevelsG + g) * kLevelsB + b];
        c.Red = static_cast<GifByteType>(r * 255 / (kLevelsR - 1));
        c.Green = static_cast<GifByteType>(g * 255 / (kLevelsG - 1));
        c.Blue = static_cast<GifByteType>(b * 255 / (kLevelsB - 1));
      }
  MapPtr map(GifMakeMapObject(256, colors));
  if (!map) throw std::bad_alloc();
  return map;
}

// Ordered (8x8 Bayer) dithering onto the fixed palette. The tables hold the
// palette-index contribution of each channel value for each threshold.
struct DitherTables {
  // The first index is the position in the 8x8 cell, y * 8 + x, the second the channel value. Red
  // entries are already multiplied by 42 and green ones by 6, so adding the three gives the
  // palette index, at most 251.
  uint8_t r[64][256], g[64][256], b[64][256];
  DitherTables() {
    int bayer[8][8];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        int v = 0, xc = x ^ y, yc = y;
        // Interleaves the bits of x ^ y and y, lowest coordinate bits first, so that they end up
        // most significant. Neighbouring cells thus get thresholds far apart: the top left 2x2
        // corner is 0, 32 over 48, 16, and the whole cell holds each of 0 to 63 once.
        for (int bit = 0; bit < 3; ++bit) v = (v << 2) | (((xc >> bit) & 1) << 1) | ((yc >> bit) & 1);
        bayer[y][x] = v;
      }
    auto level = [](int v, int levels, int t) {
      // Computes floor(v * (levels - 1) / 255 + (2t + 1) / 128) in integers. Value 128 with 6
      // levels lies at 2.51, so thresholds 0 to 30 give level 2 and 31 to 63 give level 3, which
      // averages out near 2.51. Values 0 and 255 give the same level at each threshold, so black
      // and white stay free of dither.
      int q = (v * (levels - 1) * 128 + (2 * t + 1) * 255) / (255 * 128);
      return std::min(q, levels - 1);
    };
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        int t = bayer[y][x];
        for (int v = 0; v < 256; ++v) {
          r[y * 8 + x][v] = static_cast<uint8_t>(level(v, kLevelsR, t) * kLevelsG * kLevelsB);
          g[y * 8 + x][v] = static_cast<uint8_t>(level(v, kLevelsG, t) * kLevelsB);
          b[y * 8 + x][v] = static_cast<uint8_t>(level(v, kLevelsB, t));
        }
      }
  }
};

// Built on first use, which C++ guarantees happens once even with several threads, so pictures
// with few colours do not pay for the tables.
const DitherTables& Dither() {
  static const DitherTables tables;
  return tables;
}

// Indices of one rectangle of a picture, with the local colour map when the
// rectangle has at most 256 colours (then exact), else null (fixed palette).
struct IndexedRect {
  std::vector<GifPixelType> indices;
  MapPtr localMap;
};

// Tries an exact local palette first, numbering colours in order of appearance. On meeting a 257th
// colour it gives up and dithers the whole rectangle again from the start, overwriting the indices
// stored so far.
IndexedRect Quantise(const Bitmap32& bitmap, const Rect& r) {
  IndexedRect out;
  const size_t w = static_cast<size_t>(r.Width());
  out.indices.resize(w * static_cast<size_t>(r.Height()));

  // Open-addressing table of colours (RGB + 1 so that 0 marks a free slot).
  constexpr size_t kSlots = 1024;
  std::array<uint32_t, kSlots> keys{};
  std::array<uint8_t, kSlots> slotIndex{};
  GifColorType colors[256] = {};
  int count = 0;
  bool exact = true;
  for (int y = r.Top; y < r.Bottom && exact; ++y) {
    const Pixel* row = bitmap.Row(y);
    GifPixelType* dst = out.indices.data() + (y - r.Top) * w;
    for (int x = r.Left; x < r.Right; ++x) {
      uint32_t key = (row[x] & 0xFFFFFFu) + 1;
      // The product wraps at 32 bits and its top 10 bits give a slot from 0 to 1023. At most 256
      // slots are ever taken, so the linear probing below always reaches a match or a free slot.
      size_t slot = (key * 2654435761u) >> 22;  // top 10 bits
      while (keys[slot] != 0 && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
      if (keys[slot] == 0) {
        if (count == 256) {
          exact = false;
          break;
        }
        keys[slot] = key;
        slotIndex[slot] = static_cast<uint8_t>(count);
        colors[count].Red = static_cast<GifByteType>(row[x] >> 16);
        colors[count].Green = static_cast<GifByteType>(row[x] >> 8);
        colors[count].Blue = static_cast<GifByteType>(row[x]);
        ++count;
      }
      dst[x - r.Left] = slotIndex[slot];
    }
  }
  if (exact) {
    // giflib wants a power of two: 5 colours get a map of 8, a single colour a map of 2. The extra
    // entries are black from the zeroed array.
    int size = 2;
    while (size < count) size *= 2;
    out.localMap.reset(GifMakeMapObject(size, colors));
    if (!out.localMap) throw std::bad_alloc();
    return out;
  }
  const DitherTables& d = Dither();
  for (int y = r.Top; y < r.Bottom; ++y) {
    const Pixel* row = bitmap.Row(y);
    GifPixelType* dst = out.indices.data() + (y - r.Top) * w;
    for (int x = r.Left; x < r.Right; ++x) {
      // The threshold follows picture coordinates, not the rectangle's, so the pattern of a
      // partial frame lines up with what earlier frames left around it.
      const int t = (y & 7) * 8 + (x & 7);
      const Pixel p = row[x];
      dst[x - r.Left] = static_cast<GifPixelType>(d.r[t][(p >> 16) & 0xFF] + d.g[t][(p >> 8) & 0xFF] +
                                                  d.b[t][p & 0xFF]);
    }
  }
  return out;
}

// A null local map makes the decoder use the global one, so the caller must have written
// FixedPaletteMap as the global map, or dithered indices would show wrong colours.
void PutFrame(GifFileType* gif, const Bitmap32& bitmap, const Rect& r) {
  IndexedRect q = Quantise(bitmap, r);
  Check(EGifPutImageDesc(gif, r.Left, r.Top, r.Width(), r.Height(), false, q.localMap.get()), gif);
  for (int y = 0; y < r.Height(); ++y) {
    Check(EGifPutLine(gif, q.indices.data() + static_cast<size_t>(y) * r.Width(), r.Width()), gif);
  }
}

// Smallest rectangle holding every pixel (alpha ignored) that differs.
Rect ChangedRect(const Bitmap32& a, const Bitmap32& b) {
  // Both pictures must have the same size; EncodeAnimatedGif checks that beforehand. Right and
  // bottom are exclusive: differences at (3, 2) and (7, 5) give {3, 2, 8, 6}.
  int top = -1, bottom = -1, left = a.Width(), right = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const Pixel* ra = a.Row(y);
    const Pixel* rb = b.Row(y);
    int x0 = 0;
    while (x0 < a.Width() && ((ra[x0] ^ rb[x0]) & 0xFFFFFFu) == 0) ++x0;
    if (x0 == a.Width()) continue;
    // Needs no lower bound, because the scan stops at x0 at the latest.
    int x1 = a.Width() - 1;
    while (((ra[x1] ^ rb[x1]) & 0xFFFFFFu) == 0) --x1;
    if (top < 0) top = y;
    bottom = y + 1;
    left = std::min(left, x0);
    right = std::max(right, x1 + 1);
  }
  if (top < 0) return Rect{0, 0, 1, 1};  // unchanged: a one-pixel frame still carries the delay
  return Rect{left, top, right, bottom};
}

std::unique_ptr<GifFileType, GifWriteCloser> OpenWriter(std::vector<uint8_t>& out) {
  int err = 0;
  std::unique_ptr<GifFileType, GifWriteCloser> gif(EGifOpen(&out, WriteToVector, &err));
  if (!gif) throw PictureError("GIF encoding failed: " + std::string(GifErrorString(err)));
  // Selects the GIF89a header, which the extension blocks of animations require. It has to be set
  // before the screen descriptor, as the header is written along with that.
  EGifSetGifVersion(gif.get(), true);
  return gif;
}

// Writes the trailer, so it must run before the vector is returned. The handle is released first
// because EGifCloseFile frees it, and the deleter would otherwise close it a second time.
void Finish(std::unique_ptr<GifFileType, GifWriteCloser>& gif) {
  int err = 0;
  if (EGifCloseFile(gif.release(), &err) == GIF_ERROR) {
    throw PictureError("GIF encoding failed: " + std::string(GifErrorString(err)));
  }
}

// GIF stores widths and heights in 16 bits.
void CheckGifSize(const Bitmap32& b) {
  if (b.Empty()) throw PictureError("cannot encode an empty picture");
  if (b.Width() > 65535 || b.Height() > 65535) throw PictureError("picture too large for GIF");
}

}  // namespace

std::vector<uint8_t> EncodeGif(const Bitmap32& bitmap) {
  CheckGifSize(bitmap);
  std::vector<uint8_t> out;
  auto gif = OpenWriter(out);
  MapPtr global = FixedPaletteMap();
  Check(EGifPutScreenDesc(gif.get(), bitmap.Width(), bitmap.Height(), 8, 0, global.get()), gif.get());
  PutFrame(gif.get(), bitmap, bitmap.BoundsRect());
  Finish(gif);
  return out;
}

std::vector<uint8_t> EncodeAnimatedGif(const std::vector<Bitmap32>& frames, int delayCs) {
  if (frames.empty()) throw PictureError("no frames to encode");
  const Bitmap32& first = frames.front();
  CheckGifSize(first);
  for (const Bitmap32& f : frames) {
    if (f.Width() != first.Width() || f.Height() != first.Height()) {
      throw PictureError("animation frames differ in size");
    }
  }
  std::vector<uint8_t> out;
  auto gif = OpenWriter(out);
  MapPtr global = FixedPaletteMap();
  Check(EGifPutScreenDesc(gif.get(), first.Width(), first.Height(), 8, 0, global.get()), gif.get());
  // Loop forever.
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  static const GifByteType kLoop[] = {1, 0, 0};
  Check(EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE), gif.get());
  // The length 11 leaves out the string's terminating zero.
  Check(EGifPutExtensionBlock(gif.get(), 11, kNetscape), gif.get());
  Check(EGifPutExtensionBlock(gif.get(), 3, kLoop), gif.get());
  Check(EGifPutExtensionTrailer(gif.get()), gif.get());

  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;  // later frames only carry what changed
  // The delay field has 16 bits: -5 becomes 0 and 70000 becomes 65535.
  gcb.DelayTime = std::clamp(delayCs, 0, 65535);
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  const size_t extLen = EGifGCBToExtension(&gcb, ext);
  for (size_t i = 0; i < frames.size(); ++i) {
    // A graphics control extension applies only to the image after it, so it is repeated before
    // each frame.
    Check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLen), ext), gif.get());
    // The first frame paints the whole canvas. Later ones are compared with their predecessor,
    // whose pixels are still on the canvas thanks to the disposal mode.
    Rect r = i == 0 ? first.BoundsRect() : ChangedRect(frames[i], frames[i - 1]);
    PutFrame(gif.get(), frames[i], r);
  }
  Finish(gif);
  return out;
}

}  // namespace glimmer
