/*
 * Builds camera-style JPEG test data. CameraJpeg encodes the pixels, has TiffWriter lay out a
 * small TIFF block in either byte order, wraps that block in an APP1 segment and splices it into
 * the encoded stream. The offsets in the block are computed before anything is written, so the
 * writes must follow that layout exactly. PhotoLikePicture makes repeatable pixels from sine waves
 * plus noise.
 */
#include "gfx/PhotoFixtures.h"

#include <cmath>
#include <vector>

#include "gfx/ImageCodec.h"

namespace glimmer::fixtures {
namespace {

class TiffWriter {
 public:
  explicit TiffWriter(bool little) : little_(little) {}
  void U16(uint32_t v) {
    const uint8_t lo = static_cast<uint8_t>(v), hi = static_cast<uint8_t>(v >> 8);
    bytes_.push_back(little_ ? lo : hi);
    bytes_.push_back(little_ ? hi : lo);
  }
  void U32(uint32_t v) {
    // The half order follows the byte order too: 8 becomes 08 00 00 00 when little-endian and 00
    // 00 00 08 when big-endian.
    little_ ? (U16(v & 0xFFFF), U16(v >> 16)) : (U16(v >> 16), U16(v & 0xFFFF));
  }
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    U16(tag), U16(type), U32(count);
    // Without this case a big-endian value of 6 would go out as 00 00 00 06, and a reader taking
    // the first two bytes would see 0.
    if (type == 3 && count == 1) {
      U16(value), U16(0);  // a SHORT sits in the first half of the field
    } else {
      U32(value);
    }
  }
  size_t Size() const { return bytes_.size(); }
  void Text(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
  }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  bool little_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::vector<uint8_t> CameraJpeg(const Bitmap32& stored, int quality, const PhotoExif& exif) {
  std::vector<uint8_t> jpeg = EncodeJpeg(stored, quality);
  TiffWriter t(exif.LittleEndian);
  t.Bytes().push_back(exif.LittleEndian ? 'I' : 'M');
  t.Bytes().push_back(exif.LittleEndian ? 'I' : 'M');
  t.U16(42);
  t.U32(8);
  const bool date = !exif.DateTaken.empty();
  const uint32_t ifd0Entries = (exif.Orientation != 0 ? 1 : 0) + (date ? 1 : 0);
  // Offsets count from the byte-order mark: 8 header bytes, a 2-byte entry count, 12 bytes per
  // entry, a 4-byte next-directory link. With both tags exifIfd is 8 + 2 + 24 + 4 = 38 and dateAt
  // is 38 + 2 + 12 + 4 = 56.
  const uint32_t exifIfd = 8 + 2 + 12 * ifd0Entries + 4;
  const uint32_t dateAt = exifIfd + 2 + 12 + 4;
  t.U16(ifd0Entries);
  if (exif.Orientation != 0) t.Entry(0x0112, 3, 1, static_cast<uint32_t>(exif.Orientation));
  if (date) t.Entry(0x8769, 4, 1, exifIfd);
  t.U32(0);
  if (date) {
    t.U16(1);
    t.Entry(0x9003, 2, static_cast<uint32_t>(exif.DateTaken.size() + 1), dateAt);
    t.U32(0);
    t.Text(exif.DateTaken);
  }
  std::vector<uint8_t> body = {'E', 'x', 'i', 'f', 0, 0};
  body.insert(body.end(), t.Bytes().begin(), t.Bytes().end());
  // The segment length is big-endian whatever the TIFF order, and counts its own two bytes but not
  // the marker. Both tags and a 19-character date give a body of 6 + 56 + 20 = 82 bytes, so the
  // length is 84.
  std::vector<uint8_t> segment = {0xFF, 0xE1, static_cast<uint8_t>((body.size() + 2) >> 8),
                                  static_cast<uint8_t>(body.size() + 2)};
  segment.insert(segment.end(), body.begin(), body.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

Bitmap32 PhotoLikePicture(int width, int height, int seed) {
  Bitmap32 b;
  b.SetSizeUninit(width, height);
  // Each channel is a wave along one direction, tabulated once.
  std::vector<int> red(static_cast<size_t>(width)), green(static_cast<size_t>(height)),
      blue(static_cast<size_t>(width + height));
  // Red and green stay within 20 to 220 and blue within 30 to 210, so adding up to 15 of noise
  // cannot pass 255 and spill into the neighbouring channel.
  for (int x = 0; x < width; ++x) red[static_cast<size_t>(x)] = static_cast<int>(120 + 100 * std::sin(6.0 * x / width + seed));
  for (int y = 0; y < height; ++y)
    green[static_cast<size_t>(y)] = static_cast<int>(120 + 100 * std::cos(5.0 * y / height + 0.5 * seed));
  for (int d = 0; d < width + height; ++d)
    blue[static_cast<size_t>(d)] = static_cast<int>(120 + 90 * std::sin(4.0 * d / width + 2.0 * seed));
  uint32_t noise = 2463534242u + static_cast<uint32_t>(seed) * 7919u;
  for (int y = 0; y < height; ++y) {
    Pixel* row = b.Row(y);
    for (int x = 0; x < width; ++x) {
      // One xorshift step serves a whole pixel: its three lowest groups of four bits become the
      // separate noise of red, green and blue.
      noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
      const Pixel r = static_cast<Pixel>(red[static_cast<size_t>(x)] + static_cast<int>(noise & 15));
      const Pixel g = static_cast<Pixel>(green[static_cast<size_t>(y)] + static_cast<int>((noise >> 4) & 15));
      const Pixel bl = static_cast<Pixel>(blue[static_cast<size_t>(x + y)] + static_cast<int>((noise >> 8) & 15));
      row[x] = 0xFF000000u | r << 16 | g << 8 | bl;
    }
  }
  return b;
}

}  // namespace glimmer::fixtures
