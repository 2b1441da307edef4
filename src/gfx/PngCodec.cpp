// PNG through libpng's simplified API, which keeps libpng's longjmp error
// handling inside the library: no C++ frame is ever jumped over.
#include <png.h>

#include <cstring>

#include "gfx/CodecCommon.h"

namespace glimmer::codec {

namespace {

struct ImageGuard {
  png_image* image;
  ~ImageGuard() { png_image_free(image); }
};

std::string Message(const png_image& image, const char* fallback) {
  return image.message[0] != '\0' ? std::string("PNG: ") + image.message : fallback;
}

}  // namespace

bool IsPngSignature(std::span<const uint8_t> data) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return data.size() >= 8 && std::memcmp(data.data(), kSig, 8) == 0;
}

Bitmap32 DecodePng(std::span<const uint8_t> data) {
  if (!IsPngSignature(data)) throw PictureError("not a PNG file");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ImageGuard guard{&image};
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    throw PictureError(Message(image, "damaged PNG header"));
  }
  CheckPictureSize(image.width, image.height);
  // At the fewest bits a PNG can have (one per pixel, a filter byte a row),
  // deflate's largest expansion must still reach the declared size.
  constexpr int64_t kDeflateMaxExpansion = 1032;
  CheckDataCanFill(data.size(), int64_t{image.height} * (1 + (int64_t{image.width} + 7) / 8), kDeflateMaxExpansion);
  image.format = PNG_FORMAT_BGRA;
  // 16-bit samples without a gamma chunk are taken as sRGB, as with 8-bit ones,
  // rather than libpng's default of linear light.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  Bitmap32 out(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, out.Bytes(), out.Stride(), nullptr)) {
    throw PictureError(Message(image, "damaged PNG data"));
  }
  return out;
}

}  // namespace glimmer::codec

namespace glimmer {

std::vector<uint8_t> EncodePng(const Bitmap32& bitmap) {
  if (bitmap.Empty()) throw PictureError("cannot encode an empty picture");
  bool opaque = true;
  const Pixel* bits = bitmap.Bits();
  const size_t count = static_cast<size_t>(bitmap.Width()) * bitmap.Height();
  for (size_t i = 0; i < count && opaque; ++i) opaque = (bits[i] >> 24) == 0xFF;

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.Width());
  image.height = static_cast<png_uint_32>(bitmap.Height());
  // An all-opaque picture is stored without its alpha channel (a smaller file
  // that decodes to the same pixels).
  image.format = opaque ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
  std::vector<uint8_t> packed;
  const void* buffer = bitmap.Bytes();
  if (opaque) {
    packed.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
      packed[i * 3] = static_cast<uint8_t>(bits[i]);
      packed[i * 3 + 1] = static_cast<uint8_t>(bits[i] >> 8);
      packed[i * 3 + 2] = static_cast<uint8_t>(bits[i] >> 16);
    }
    buffer = packed.data();
  }
  std::vector<uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t size = out.size();
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, buffer, 0, nullptr)) {
    std::string msg = codec::Message(image, "PNG encoding failed");
    png_image_free(&image);
    throw PictureError(msg);
  }
  out.resize(size);
  return out;
}

}  // namespace glimmer
