// JPEG through libjpeg-turbo. libjpeg reports errors by calling error_exit,
// which must not return; ours longjmps back to a setjmp in the same function
// that made the libjpeg call, so no C++ frame is ever skipped. Objects with
// destructors that must survive the jump live in the caller's frame.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "gfx/CodecCommon.h"
#include "gfx/Orientation.h"
#include "gfx/PixelMath.h"

namespace glimmer::codec {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings are silent, except running out of data: libjpeg would pad a
// truncated stream with grey, and a truncated file is a damaged file.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    cinfo->err->error_exit(cinfo);
  }
}

// Progressive files with absurd scan counts take unbounded time for a tiny
// input; real encoders use a dozen or so.
constexpr int kMaxScans = 500;
void Progress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    std::strcpy(reinterpret_cast<ErrorManager*>(cinfo->err)->message, "too many JPEG scans");
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
  }
}

void InitErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.message[0] = '\0';
}

struct DecompressGuard {
  jpeg_decompress_struct* cinfo;
  ~DecompressGuard() { jpeg_destroy_decompress(cinfo); }
};

// Reads the header; with out, also decodes at 1/scaleDenom (libjpeg-turbo's
// DCT scaling) straight into out's rows, several rows per call.
void DecodeInto(std::span<const uint8_t> data, int scaleDenom, Bitmap32* out, JpegHeader* header) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  InitErrors(err);
  cinfo.err = &err.pub;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = Progress;
  DecompressGuard guard{&cinfo};
  if (setjmp(err.jump)) {
    throw PictureError(std::string("JPEG: ") + err.message);
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  CheckPictureSize(cinfo.image_width, cinfo.image_height);
  if (header != nullptr) {
    header->Width = static_cast<int>(cinfo.image_width);
    header->Height = static_cast<int>(cinfo.image_height);
  }
  if (out == nullptr) return;
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(scaleDenom);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // BGRA fills alpha with 255
  jpeg_start_decompress(&cinfo);
  out->SetSizeUninit(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  if (!cmyk) {
    // As many rows per call as the decoder produces at once, so that it
    // writes them in place instead of going through its spare row buffer.
    constexpr int kRows = 16;
    JSAMPROW rows[kRows];
    while (cinfo.output_scanline < cinfo.output_height) {
      const int first = static_cast<int>(cinfo.output_scanline);
      const int n = std::min<int>(kRows, static_cast<int>(cinfo.output_height) - first);
      for (int i = 0; i < n; ++i) rows[i] = reinterpret_cast<JSAMPROW>(out->Row(first + i));
      jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
  } else {
    JSAMPARRAY buf = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * 4, 1);
    // Adobe writes CMYK inverted (0 = full ink); others store plain ink.
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
      Pixel* dst = out->Row(static_cast<int>(cinfo.output_scanline));
      jpeg_read_scanlines(&cinfo, buf, 1);
      const uint8_t* s = buf[0];
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x, s += 4) {
        uint32_t c = s[0], m = s[1], y = s[2], k = s[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        uint32_t r = MulDiv255(c, k), g = MulDiv255(m, k), b = MulDiv255(y, k);
        dst[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
}

struct CompressGuard {
  jpeg_compress_struct* cinfo;
  ~CompressGuard() { jpeg_destroy_compress(cinfo); }
};

void EncodeInto(const Bitmap32& bitmap, int quality, unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  InitErrors(err);
  cinfo.err = &err.pub;
  CompressGuard guard{&cinfo};
  if (setjmp(err.jump)) {
    throw PictureError(std::string("JPEG: ") + err.message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
  cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg only reads the rows; its API has no const.
    JSAMPROW row = const_cast<JSAMPROW>(
        reinterpret_cast<const JSAMPLE*>(bitmap.Row(static_cast<int>(cinfo.next_scanline))));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
}

}  // namespace

void CheckJpegSignature(std::span<const uint8_t> data) {
  if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) throw PictureError("not a JPEG file");
}

JpegHeader ReadJpegHeader(std::span<const uint8_t> data) {
  CheckJpegSignature(data);
  JpegHeader header;
  DecodeInto(data, 1, nullptr, &header);
  header.Orientation = JpegOrientation(data);
  return header;
}

void DecodeJpegStored(std::span<const uint8_t> data, int scaleDenom, Bitmap32& out) {
  CheckJpegSignature(data);
  if (scaleDenom != 1 && scaleDenom != 2 && scaleDenom != 4 && scaleDenom != 8) scaleDenom = 1;
  DecodeInto(data, scaleDenom, &out, nullptr);
}

Bitmap32 DecodeJpeg(std::span<const uint8_t> data) {
  Bitmap32 out;
  DecodeJpegStored(data, 1, out);
  ApplyOrientation(out, JpegOrientation(data));
  return out;
}

}  // namespace glimmer::codec

namespace glimmer {

std::vector<uint8_t> EncodeJpeg(const Bitmap32& bitmap, int quality) {
  if (bitmap.Empty()) throw PictureError("cannot encode an empty picture");
  if (bitmap.Width() > JPEG_MAX_DIMENSION || bitmap.Height() > JPEG_MAX_DIMENSION) {
    throw PictureError("picture too large for JPEG");
  }
  unsigned char* buffer = nullptr;  // malloc'd and grown by jpeg_mem_dest
  unsigned long size = 0;
  try {
    codec::EncodeInto(bitmap, quality, &buffer, &size);
  } catch (...) {
    std::free(buffer);
    throw;
  }
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace glimmer
