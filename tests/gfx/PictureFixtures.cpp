/*
 * Builds small picture files as byte vectors so that decoders can be fed exact layouts. Bitmaps
 * and icons are put together byte by byte, with rows from PadRows serving as bitmap bits and
 * header-less BuildBmp results as icon images. GIF, TIFF and JPEG data comes from the format
 * libraries, the TIFF by way of a temporary file that is read back. Two generators at the end
 * compute pictures from their arguments alone, so repeated calls give equal pixels.
 */
#include "gfx/PictureFixtures.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <cstdio>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "gfx/ImageCodec.h"

namespace glimmer::fixtures {

// Low byte first, whatever the host's byte order: 0x0112 is stored as 12 01. Bits above the low 16
// are dropped.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// Padding looks at the total length, which works because every row starts at a multiple of 4: a
// 6-byte row gains two zeros, an 8-byte row none.
std::vector<uint8_t> PadRows(const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> out;
  for (const auto& r : rows) {
    out.insert(out.end(), r.begin(), r.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> BuildBmp(const BmpLayout& s) {
  std::vector<uint8_t> dib;
  const int storedHeight = s.iconHeight ? s.height * 2 : s.height;
  if (s.headerSize == 12) {
    Put32(dib, 12);
    Put16(dib, s.width);
    Put16(dib, static_cast<uint32_t>(storedHeight) & 0xFFFF);
    Put16(dib, 1);
    Put16(dib, s.bpp);
  } else {
    Put32(dib, s.headerSize);
    Put32(dib, s.width);
    // A negative height goes out in two's complement: -2 becomes FE FF FF FF.
    Put32(dib, static_cast<uint32_t>(storedHeight));
    Put16(dib, 1);
    Put16(dib, s.bpp);
    Put32(dib, s.compression);
    Put32(dib, static_cast<uint32_t>(s.bits.size()));
    Put32(dib, 2835);
    Put32(dib, 2835);
    Put32(dib, static_cast<uint32_t>(s.palette.size()));
    Put32(dib, 0);
    if (s.headerSize >= 52) {
      // From 52 bytes on the masks are part of the header, three of them or, from 56, four with
      // alpha. Masks not given are written as 0 to keep the later fields in place.
      for (int i = 0; i < (s.headerSize >= 56 ? 4 : 3); ++i) Put32(dib, i < static_cast<int>(s.masks.size()) ? s.masks[i] : 0);
    }
    while (static_cast<int>(dib.size()) < s.headerSize) dib.push_back(0);  // colour space fields
    // A 40-byte header has no mask fields, so the masks follow it and move the palette and pixels
    // back by 4 bytes each.
    if (s.headerSize == 40) for (uint32_t m : s.masks) Put32(dib, m);
  }
  // Colours are stored blue, green, red. The 12-byte header takes three-byte entries, the others a
  // fourth byte of 0.
  for (uint32_t c : s.palette) {
    dib.push_back(static_cast<uint8_t>(c));
    dib.push_back(static_cast<uint8_t>(c >> 8));
    dib.push_back(static_cast<uint8_t>(c >> 16));
    if (s.headerSize != 12) dib.push_back(0);
  }
  const size_t pixelOffset = dib.size();
  dib.insert(dib.end(), s.bits.begin(), s.bits.end());
  if (!s.fileHeader) return dib;
  std::vector<uint8_t> out{'B', 'M'};
  Put32(out, static_cast<uint32_t>(14 + dib.size()));
  Put32(out, 0);
  // Counted from the start of the file, hence the 14 bytes of file header: a 40-byte header with
  // two palette colours gives 14 + 40 + 8 = 62.
  Put32(out, static_cast<uint32_t>(14 + pixelOffset));
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

std::vector<uint8_t> BuildIco(const std::vector<std::vector<uint8_t>>& images) {
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(images.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image. Two images of 100
  // and 50 bytes lie at offsets 38 and 138.
  size_t offset = 6 + 16 * images.size();
  for (const auto& img : images) {
    // Directory byte sizes are left 0 (= 256): the reader trusts the image headers.
    out.insert(out.end(), {0, 0, 0, 0});
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<uint32_t>(img.size()));
    Put32(out, static_cast<uint32_t>(offset));
    offset += img.size();
  }
  for (const auto& img : images) out.insert(out.end(), img.begin(), img.end());
  return out;
}

namespace {
// giflib's output callback: UserData is the vector passed to EGifOpen. Returning less than len
// would count as a failed write.
int WriteVec(GifFileType* gif, const GifByteType* buf, int len) {
  auto* v = static_cast<std::vector<uint8_t>*>(gif->UserData);
  v->insert(v->end(), buf, buf + len);
  return len;
}
}  // namespace

// After a failed step, ok makes the later writes be skipped, while closing and freeing still
// happen before the throw.
std::vector<uint8_t> BuildGif(const GifLayout& s) {
  std::vector<uint8_t> out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, WriteVec, &err);
  if (!gif) throw std::runtime_error("EGifOpen");
  EGifSetGifVersion(gif, true);
  std::vector<GifColorType> colors;
  for (uint32_t c : s.palette) {
    colors.push_back(GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                  static_cast<GifByteType>(c)});
  }
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
  bool ok = EGifPutScreenDesc(gif, s.screenWidth, s.screenHeight, 8, 0, map) == GIF_OK;
  // The transparent index travels in an extension that applies to the image after it, so it must
  // be written before the image descriptor.
  if (s.transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = s.transparent;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, s.left, s.top, s.width, s.height, s.interlace, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(s.width);
  auto putRow = [&](int y) {
    for (int x = 0; x < s.width; ++x) line[x] = s.indices[y * s.width + x];
    ok = ok && EGifPutLine(gif, line.data(), s.width) == GIF_OK;
  };
  // giflib writes lines in the order given, so interlacing is done here in four passes. With
  // height 10 the rows go out as 0 8, 4, 2 6, 1 3 5 7 9.
  if (s.interlace) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < s.height; y += step[p]) putRow(y);
  } else {
    for (int y = 0; y < s.height; ++y) putRow(y);
  }
  // The close stands left of && so that it runs even when ok is already false; it also releases
  // gif.
  ok = EGifCloseFile(gif, &err) == GIF_OK && ok;
  GifFreeMapObject(map);
  if (!ok) throw std::runtime_error("GIF fixture failed");
  return out;
}

std::vector<uint8_t> BuildTiff(const TiffLayout& s) {
  char path[] = "/tmp/glimmer-tiff-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp");
  // mkstemp is needed just for a unique name; libtiff opens the path itself.
  close(fd);
  TIFF* tif = TIFFOpen(path, "w");
  if (!tif) throw std::runtime_error("TIFFOpen");
  for (int page = 0; page < s.pages; ++page) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    // One row per strip lets onlyFirstRow store a single strip while the length tag still states
    // the full height.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    if (s.samples == 4) {
      uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (s.pages > 1) {
      TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, s.pages);
    }
    std::vector<uint8_t> row(static_cast<size_t>(s.width) * s.samples);
    for (int y = 0; y < (s.onlyFirstRow ? 1 : s.height); ++y) {
      for (size_t i = 0; i < row.size(); ++i) {
        // Empty samplesData stands for all zeros, which makes later pages all 255. Inversion
        // covers the alpha sample too.
        uint8_t v = s.samplesData.empty() ? 0 : s.samplesData[y * row.size() + i];
        row[i] = page == 0 ? v : static_cast<uint8_t>(255 - v);
      }
      TIFFWriteScanline(tif, row.data(), y, 0);
    }
    // Ends this page and starts an empty one, which is why the loop sets all tags again.
    TIFFWriteDirectory(tif);
  }
  // Closing writes out what is still buffered, so it has to come before the file is read.
  TIFFClose(tif);
  std::vector<uint8_t> data = ReadFileBytes(path);
  unlink(path);
  return data;
}

std::vector<uint8_t> BuildJpeg(int width, int height, int components, const std::vector<uint8_t>& samples) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);  // fixtures are valid: errors end the test program
  jpeg_create_compress(&cinfo);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buf, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_CMYK;
  // The defaults depend on in_color_space, so that is set first; quality then replaces the default
  // tables.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // jpeg_write_scanlines advances next_scanline, which both picks the row and ends the loop.
    // Samples go in as given: CMYK values must already be inverted by the caller.
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * width * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buf, buf + size);
  // jpeg_mem_dest allocated the buffer with malloc and leaves it to the caller, even after the
  // compressor is destroyed.
  free(buf);
  return out;
}

Bitmap32 NoisePicture(int width, int height, uint32_t seed) {
  Bitmap32 b(width, height);
  // A xorshift state of 0 would stay 0, so seed 0 starts from 1.
  uint32_t s = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      b.Set(x, y, 0xFF000000u | (s & 0xFFFFFFu));
    }
  return b;
}

Bitmap32 SmoothPicture(int width, int height) {
  Bitmap32 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Runs from 0 in the first column to 255 in the last; max avoids a division by zero when the
      // picture is one pixel wide.
      uint32_t r = static_cast<uint32_t>(x * 255 / std::max(1, width - 1));
      uint32_t g = static_cast<uint32_t>(y * 255 / std::max(1, height - 1));
      // Blue stays within 64 to 191, so it cannot spill into the green bits.
      uint32_t bl = static_cast<uint32_t>((x + y) * 127 / std::max(1, width + height - 2) + 64);
      b.Set(x, y, 0xFF000000u | (r << 16) | (g << 8) | bl);
    }
  return b;
}

}  // namespace glimmer::fixtures
