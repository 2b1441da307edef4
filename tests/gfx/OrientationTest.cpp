#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/ImageCodec.h"
#include "gfx/Orientation.h"

namespace glimmer {
namespace {

constexpr Pixel kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// 64 x 32 as stored: top left red, top right green, bottom left blue, bottom
// right white; quarters of 32 x 16, whole JPEG blocks.
Bitmap32 Quarters() {
  Bitmap32 b(64, 32);
  b.FillRect(Rect{0, 0, 32, 16}, kRed);
  b.FillRect(Rect{32, 0, 64, 16}, kGreen);
  b.FillRect(Rect{0, 16, 32, 32}, kBlue);
  b.FillRect(Rect{32, 16, 64, 32}, kWhite);
  return b;
}

// An EXIF APP1 segment holding one Orientation entry, in either byte order,
// inserted right after the JPEG's SOI marker.
std::vector<uint8_t> WithOrientation(std::vector<uint8_t> jpeg, int orientation, bool little) {
  auto u16 = [&](std::vector<uint8_t>& v, int x) {
    if (little) {
      v.push_back(static_cast<uint8_t>(x)), v.push_back(static_cast<uint8_t>(x >> 8));
    } else {
      v.push_back(static_cast<uint8_t>(x >> 8)), v.push_back(static_cast<uint8_t>(x));
    }
  };
  auto u32 = [&](std::vector<uint8_t>& v, uint32_t x) {
    if (little) {
      u16(v, static_cast<int>(x & 0xFFFF)), u16(v, static_cast<int>(x >> 16));
    } else {
      u16(v, static_cast<int>(x >> 16)), u16(v, static_cast<int>(x & 0xFFFF));
    }
  };
  std::vector<uint8_t> body = {'E', 'x', 'i', 'f', 0, 0};
  body.push_back(little ? 'I' : 'M'), body.push_back(little ? 'I' : 'M');
  u16(body, 42);
  u32(body, 8);  // IFD0 right after the header
  u16(body, 2);  // two entries: one before the orientation
  u16(body, 0x010F), u16(body, 2), u32(body, 4), u32(body, 0);  // Make, ASCII, unused here
  u16(body, 0x0112), u16(body, 3), u32(body, 1), u16(body, orientation), u16(body, 0);
  u32(body, 0);
  std::vector<uint8_t> segment = {0xFF, 0xE1, static_cast<uint8_t>((body.size() + 2) >> 8),
                                  static_cast<uint8_t>(body.size() + 2)};
  segment.insert(segment.end(), body.begin(), body.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

bool Near(Pixel a, Pixel b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40) return false;
  return true;
}

enum Corner { TL, TR, BL, BR };
Pixel Sample(const Bitmap32& b, Corner c) {
  const int x = (c == TL || c == BL) ? b.Width() / 4 : b.Width() * 3 / 4;
  const int y = (c == TL || c == TR) ? b.Height() / 4 : b.Height() * 3 / 4;
  return b.At(x, y);
}

// Where the stored top-left (red) and top-right (green) quarters appear once
// the picture stands upright, by the EXIF definition of each value.
TEST(Orientation, AllEightValuesTurnAJpegUpright) {
  struct Case {
    int Orientation;
    Corner Red, Green;
  } cases[] = {{1, TL, TR}, {2, TR, TL}, {3, BR, BL}, {4, BL, BR},
               {5, TL, BL}, {6, TR, BR}, {7, BR, TR}, {8, BL, TL}};
  const std::vector<uint8_t> plain = EncodeJpeg(Quarters(), 95);
  for (const Case& c : cases) {
    for (bool little : {true, false}) {
      const std::vector<uint8_t> jpeg = WithOrientation(plain, c.Orientation, little);
      EXPECT_EQ(JpegOrientation(jpeg), c.Orientation);
      const Bitmap32 b = DecodePicture(jpeg, ".jpg");
      const bool swapped = c.Orientation >= 5;
      ASSERT_EQ(b.Width(), swapped ? 32 : 64) << c.Orientation;
      ASSERT_EQ(b.Height(), swapped ? 64 : 32) << c.Orientation;
      EXPECT_TRUE(Near(Sample(b, c.Red), kRed)) << c.Orientation << " little " << little;
      EXPECT_TRUE(Near(Sample(b, c.Green), kGreen)) << c.Orientation << " little " << little;
      // Decoding for a size turns it too and reports the upright size.
      const SizedPicture sized = DecodePictureForSize(jpeg, "jpg", [](int, int) { return std::pair{1, 1}; });
      EXPECT_EQ(sized.NaturalWidth, b.Width());
      EXPECT_EQ(sized.NaturalHeight, b.Height());
      EXPECT_TRUE(Near(Sample(sized.Pixels, c.Red), kRed)) << c.Orientation;
      EXPECT_EQ(sized.Pixels.Width() * 8, b.Width()) << c.Orientation;  // 1/8: still covers 1 x 1
    }
  }
}

TEST(Orientation, DamagedOrForeignSegmentsCountAsUpright) {
  const std::vector<uint8_t> plain = EncodeJpeg(Quarters(), 90);
  EXPECT_EQ(JpegOrientation(plain), 1);
  std::vector<uint8_t> bad = WithOrientation(plain, 9, true);  // out of range
  EXPECT_EQ(JpegOrientation(bad), 1);
  std::vector<uint8_t> cut = WithOrientation(plain, 6, true);
  cut[4] = 0, cut[5] = 12;  // APP1 length too short for its IFD
  EXPECT_EQ(JpegOrientation(cut), 1);
  EXPECT_EQ(DecodePicture(cut, "jpg").Width(), 64);
}

TEST(ScaledDecode, TheSmallestDctScaleThatStillCoversTheNeededSize) {
  EXPECT_EQ(JpegScaleDenom(6000, 4000, 3240, 2160), 1);
  EXPECT_EQ(JpegScaleDenom(6000, 4000, 1620, 1080), 2);
  EXPECT_EQ(JpegScaleDenom(6000, 4000, 750, 500), 8);
  EXPECT_EQ(JpegScaleDenom(6000, 4000, 751, 500), 4);
  EXPECT_EQ(JpegScaleDenom(6001, 4001, 751, 501), 8);  // sizes round up
  EXPECT_EQ(JpegScaleDenom(100, 100, 0, 0), 8);

  Bitmap32 big(200, 100);
  big.FillRect(Rect{0, 0, 100, 100}, kRed);
  big.FillRect(Rect{100, 0, 200, 100}, kBlue);
  const std::vector<uint8_t> jpeg = EncodeJpeg(big, 90);
  const SizedPicture half = DecodePictureForSize(jpeg, "jpeg", [](int w, int h) { return std::pair{w / 2, h / 2}; });
  EXPECT_EQ(half.NaturalWidth, 200);
  EXPECT_EQ(half.Pixels.Width(), 100);
  EXPECT_EQ(half.Pixels.Height(), 50);
  EXPECT_TRUE(Near(half.Pixels.At(20, 25), kRed));
  EXPECT_TRUE(Near(half.Pixels.At(80, 25), kBlue));
  // Formats without DCT scaling decode whole.
  const SizedPicture png = DecodePictureForSize(EncodePng(big), "png", [](int, int) { return std::pair{1, 1}; });
  EXPECT_EQ(png.Pixels, big);
}

}  // namespace
}  // namespace glimmer
