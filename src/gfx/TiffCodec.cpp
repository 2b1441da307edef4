// TIFF through libtiff, read from memory; the first page only.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gfx/CodecCommon.h"

namespace glimmer::codec {

namespace {

struct MemFile {
  const uint8_t* data;
  size_t size;
  size_t pos;
  std::string error;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  if (n <= 0 || f->pos >= f->size) return 0;
  size_t count = std::min(static_cast<size_t>(n), f->size - f->pos);
  std::memcpy(buf, f->data + f->pos, count);
  f->pos += count;
  return static_cast<tmsize_t>(count);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemFile*>(h);
  uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->size;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return static_cast<toff_t>(-1);
  uint64_t target = base + off;  // toff_t is unsigned: negative offsets wrap around
  if (target > (uint64_t{1} << 62)) return static_cast<toff_t>(-1);
  f->pos = static_cast<size_t>(target);
  return target;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemFile*>(h)->size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* f = static_cast<MemFile*>(user);
  if (f->error.empty()) {
    char buf[256];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    f->error = std::string(module ? module : "TIFF") + ": " + buf;
  }
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct TiffClose {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// The bytes of strips or tiles the directory declares, as its codec must
// produce them.
int64_t EncodedImageBytes(TIFF* tif) {
  if (TIFFIsTiled(tif)) {
    return static_cast<int64_t>(TIFFTileSize64(tif)) * static_cast<int64_t>(TIFFNumberOfTiles(tif));
  }
  return static_cast<int64_t>(TIFFStripSize64(tif)) * static_cast<int64_t>(TIFFNumberOfStrips(tif));
}

// The bytes the strips or tiles occupy in the file, each count capped by the
// file's size (the tables of a tiny file can claim anything).
size_t StoredImageBytes(TIFF* tif, size_t fileSize) {
  const bool tiled = TIFFIsTiled(tif);
  const uint64_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  uint64_t* sizes = nullptr;
  if (!TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes) || sizes == nullptr) {
    return fileSize;
  }
  uint64_t total = 0;
  for (uint64_t i = 0; i < count && total < fileSize; ++i) total += std::min<uint64_t>(sizes[i], fileSize);
  return static_cast<size_t>(std::min<uint64_t>(total, fileSize));
}

// How many decoded bytes one byte of the file can give at most, by codec:
// PackBits repeats a byte up to 128 times, deflate about 1032, LZW and JPEG
// stay below 4096; the fax codes can describe an empty row in a few bits.
int64_t MaxExpansion(TIFF* tif) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 128;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return int64_t{1} << 16;
    default: return 4096;
  }
}

}  // namespace

Bitmap32 DecodeTiff(std::span<const uint8_t> data) {
  if (data.size() < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) {
    throw PictureError("not a TIFF file");
  }
  MemFile file{data.data(), data.size(), 0, {}};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> opts(TIFFOpenOptionsAlloc());
  if (!opts) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), OnError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), OnWarning, &file);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), tmsize_t{1} << 30);
  auto fail = [&](const char* fallback) -> PictureError {
    return PictureError("TIFF: " + (file.error.empty() ? std::string(fallback) : file.error));
  };
  // "m": no memory mapping (the procedures read from our buffer).
  std::unique_ptr<TIFF, TiffClose> tif(TIFFClientOpenExt("memory", "rm", &file, ReadProc, WriteProc, SeekProc,
                                                         CloseProc, SizeProc, MapProc, UnmapProc, opts.get()));
  if (!tif) throw fail("cannot open");
  uint32_t w = 0, h = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
  CheckPictureSize(w, h);
  char emsg[1024] = "";
  if (!TIFFRGBAImageOK(tif.get(), emsg)) throw PictureError(std::string("TIFF: ") + emsg);
  CheckDataCanFill(StoredImageBytes(tif.get(), data.size()), EncodedImageBytes(tif.get()), MaxExpansion(tif.get()));
  Bitmap32 out(static_cast<int>(w), static_cast<int>(h));
  if (!TIFFReadRGBAImageOriented(tif.get(), w, h, out.Bits(), ORIENTATION_TOPLEFT, 1)) {
    throw fail("damaged image data");
  }
  // libtiff gives R,G,B,A bytes with alpha premultiplied; ours are B,G,R,A
  // with straight alpha.
  Pixel* px = out.Bits();
  const size_t n = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = px[i];
    uint32_t a = p >> 24, r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
    if (a != 255) {
      if (a == 0) {
        r = g = b = 0;
      } else {
        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
      }
    }
    px[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  return out;
}

}  // namespace glimmer::codec
