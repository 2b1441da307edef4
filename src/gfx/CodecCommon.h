// Shared pieces of the picture decoders and encoders: size checks and the
// per-format entry points that DecodePicture dispatches to.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "gfx/Bitmap32.h"
#include "gfx/ImageCodec.h"

namespace glimmer::codec {

// Throws PictureError unless width x height is a sane, allocatable picture.
void CheckPictureSize(int64_t width, int64_t height);
// Throws PictureError unless dataBytes of encoded data, each expanding to
// at most maxExpansion bytes, can make the rawBytes the header declares:
// checked before allocating, so that a tiny file cannot claim a huge picture.
void CheckDataCanFill(size_t dataBytes, int64_t rawBytes, int64_t maxExpansion);

// Little-endian fields appended to an encoder's output (readers: ByteOrder.h).
inline void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  PutLe16(out, v & 0xFFFFu);
  PutLe16(out, v >> 16);
}

Bitmap32 DecodeBmp(std::span<const uint8_t> data);
Bitmap32 DecodeIco(std::span<const uint8_t> data);
// Decodes and turns upright by the EXIF orientation.
Bitmap32 DecodeJpeg(std::span<const uint8_t> data);
// Stored size (before any turn) and EXIF orientation.
struct JpegHeader {
  int Width = 0;
  int Height = 0;
  int Orientation = 1;
};
JpegHeader ReadJpegHeader(std::span<const uint8_t> data);
// Decodes at 1/scaleDenom (1, 2, 4 or 8; sizes rounded up) into out, reusing
// its buffer, as stored (not turned).
void DecodeJpegStored(std::span<const uint8_t> data, int scaleDenom, Bitmap32& out);
Bitmap32 DecodePng(std::span<const uint8_t> data);
Bitmap32 DecodeGif(std::span<const uint8_t> data);
Bitmap32 DecodeTiff(std::span<const uint8_t> data);
// A WMF or (enhanced) EMF picture drawn opaque over white at the size needed
// says for its natural size (the size it states at 96 pixels per inch), or
// at that natural size when needed is null.
void DecodeMetafile(std::span<const uint8_t> data, bool enhanced, const NeededSize* needed, SizedPicture& out);

bool IsPngSignature(std::span<const uint8_t> data);

}  // namespace glimmer::codec
