/*
 * Runs pictures through the encoders and decoders and checks pixels, error messages and limits.
 * Input is either encoded from generated pictures or laid out byte by byte through the fixture
 * builders, so that variants the encoders do not write are covered too. Decoded results are
 * compared with bitmaps written out top row first. Refusals go through one helper that turns a
 * PictureError into its text, with an empty string meaning success. The later tests cut, corrupt
 * or enlarge the declared size of files and expect a PictureError, in some cases without memory
 * being taken for the pixels.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "gfx/ImageCodec.h"
#include "gfx/MetafileFixtures.h"
#include "gfx/PictureFixtures.h"

namespace glimmer {
namespace {

using namespace fixtures;

// Returns the largest difference in any one channel, so a single bad pixel is not averaged away.
// The loops run over the size of a, so b must be at least as large; callers check the size first
// where it could differ. Alpha sits in the top byte, which is why stopping at shift 24 leaves it
// out.
int MaxChannelDiff(const Bitmap32& a, const Bitmap32& b, bool withAlpha = true) {
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      for (int shift = 0; shift < (withAlpha ? 32 : 24); shift += 8) {
        int d = std::abs(static_cast<int>((a.At(x, y) >> shift) & 0xFF) - static_cast<int>((b.At(x, y) >> shift) & 0xFF));
        worst = std::max(worst, d);
      }
  return worst;
}

// An empty result means the data decoded. Only PictureError is caught: an exception of another
// type leaves this function and fails the calling test, which is how the refusal tests also pin
// down the error type.
std::string ErrorOf(std::span<const uint8_t> data, std::string_view ext) {
  try {
    DecodePicture(data, ext);
  } catch (const PictureError& e) {
    return e.what();
  }
  return "";
}

// A 3x2 picture: palette colours and their indices, top row first.
const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
// Turns 0xRRGGBB into an opaque pixel; a wanted pixel with other alpha is written out as a full
// 0xAARRGGBB value.
constexpr Pixel P(uint32_t rgb) { return 0xFF000000u | rgb; }

// The list must hold at least w * h pixels, because the iterator is advanced without a check
// against its end.
Bitmap32 Expected(int w, int h, std::initializer_list<Pixel> topDown) {
  Bitmap32 b(w, h);
  auto it = topDown.begin();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Set(x, y, *it++);
  return b;
}

TEST(CodecTest, ExtensionsAreKnownWithoutRegardToCase) {
  for (const char* ext : {"bmp", ".BMP", "dib", ".Rle", "ico", "jpg", ".JPEG", "jpe", "jfif", "gif", "TIF", "tiff",
                          ".fax", "png", ".PnG", "wmf", ".EMF"}) {
    EXPECT_TRUE(IsSupportedPictureExt(ext)) << ext;
  }
  // "jpgx" and "wmfx" show that the whole extension has to match, not just its beginning, and "."
  // that a dot alone names no format.
  for (const char* ext : {"swf", "", ".", "txt", "jpgx", "wmfx"}) EXPECT_FALSE(IsSupportedPictureExt(ext)) << ext;
  const std::vector<uint8_t> some{1, 2, 3, 4};
  EXPECT_EQ(ErrorOf(some, "xyz"), "unknown picture format");
}

// Metafiles are vector drawings: drawn at their natural size (96 pixels per
// inch) by DecodePicture, and at exactly the size the caller needs, sharp,
// by DecodePictureForSize; what their records paint lands where it belongs.
TEST(CodecTest, MetafilesAreDrawnAtTheirOwnSizeOrTheNeededOne) {
  const MetafileDrawing d;  // 160 x 80: paper, and ink over the left half
  const struct {
    const char* Ext;
    std::vector<uint8_t> Data;
  } files[] = {{".wmf", BuildWmf(d)}, {".EMF", BuildEmf(d)}};
  // Wraps the two pixels in 1x1 bitmaps to reuse the channel comparison. A difference of up to 2
  // per channel, alpha included, leaves room for rounding in the drawing.
  auto near = [](Pixel a, Pixel b) { return MaxChannelDiff(Expected(1, 1, {a}), Expected(1, 1, {b})) <= 2; };
  for (const auto& f : files) {
    const Bitmap32 natural = DecodePicture(f.Data, f.Ext);
    ASSERT_EQ(natural.Width(), 160) << f.Ext;
    ASSERT_EQ(natural.Height(), 80) << f.Ext;
    EXPECT_PRED2(near, natural.At(40, 40), d.InkColour) << f.Ext;
    EXPECT_PRED2(near, natural.At(120, 40), d.Paper) << f.Ext;
    EXPECT_PRED2(near, natural.At(120, 2), d.Paper) << f.Ext;

    // The callback is given the natural size and answers with the size wanted: 160 x 80 becomes
    // 800 x 400. The natural size must still be reported unchanged beside the larger pixels.
    const SizedPicture big = DecodePictureForSize(f.Data, f.Ext, [](int w, int h) { return std::pair{w * 5, h * 5}; });
    EXPECT_EQ(big.NaturalWidth, 160) << f.Ext;
    EXPECT_EQ(big.NaturalHeight, 80) << f.Ext;
    ASSERT_EQ(big.Pixels.Width(), 800) << f.Ext;
    ASSERT_EQ(big.Pixels.Height(), 400) << f.Ext;
    EXPECT_PRED2(near, big.Pixels.At(200, 200), d.InkColour) << f.Ext;
    EXPECT_PRED2(near, big.Pixels.At(600, 200), d.Paper) << f.Ext;
    // Drawn at that size, not scaled up: the edge between the two colours
    // is at most one pixel wide.
    int mixed = 0;
    // The ink ends at x = 80 of 160, so at five times the size the edge lies at 400, in the middle
    // of the columns looked at. Pixels close to neither colour count as mixed; enlarging a
    // finished picture with smoothing would leave several of them.
    for (int x = 380; x < 420; ++x) mixed += !near(big.Pixels.At(x, 200), d.InkColour) && !near(big.Pixels.At(x, 200), d.Paper);
    EXPECT_LE(mixed, 1) << f.Ext;
  }
}

TEST(CodecTest, DamagedMetafilesAreErrors) {
  std::vector<uint8_t> wmf = BuildWmf({});
  std::vector<uint8_t> emf = BuildEmf({});
  wmf.resize(30);
  emf[40] ^= 0xFF;  // the signature
  const std::vector<uint8_t> noise{1, 2, 3, 4, 5, 6, 7, 8};
  for (const auto& [data, ext] : {std::pair{wmf, ".wmf"}, {emf, ".emf"}, {noise, ".wmf"}, {noise, ".emf"}}) {
    EXPECT_NE(ErrorOf(data, ext), "") << ext;
  }
}

TEST(CodecTest, LosslessRoundTrips) {
  Bitmap32 pic = NoisePicture(37, 23, 1);
  Bitmap32 translucent = pic;
  // Gives row 5 a ramp of alpha values: x * 7 runs from 0 to 252 at x = 36 and so stays within one
  // byte. Column 0 is fully transparent but keeps its colour, which the 32-bit BMP and the PNG
  // must both bring back.
  for (int x = 0; x < 37; ++x) translucent.Set(x, 5, (translucent.At(x, 5) & 0xFFFFFF) | (uint32_t(x * 7) << 24));
  Bitmap32 opaqueOnly = pic;

  EXPECT_EQ(DecodePicture(EncodeBmp(pic, 24), "bmp"), pic);
  EXPECT_EQ(DecodePicture(EncodeBmp(translucent, 32), "BMP"), translucent);  // fourth byte is alpha
  Bitmap32 noAlpha = DecodePicture(EncodeBmp(translucent, 24), "bmp");
  // A 24-bit file has no room for alpha, so the colour returns and the pixel comes back opaque.
  EXPECT_EQ(noAlpha.At(3, 5), translucent.At(3, 5) | 0xFF000000u);
  EXPECT_EQ(DecodePicture(EncodePng(pic), "png"), pic);
  EXPECT_EQ(DecodePicture(EncodePng(translucent), "png"), translucent);
  EXPECT_THROW(EncodeBmp(pic, 16), PictureError);
  EXPECT_THROW(EncodePng(Bitmap32()), PictureError);
}

TEST(CodecTest, JpegRoundTripIsClose) {
  Bitmap32 pic = SmoothPicture(96, 64);
  Bitmap32 back = DecodePicture(EncodeJpeg(pic, 95), "jpeg");
  ASSERT_EQ(back.Width(), 96);
  ASSERT_EQ(back.Height(), 64);
  EXPECT_LE(MaxChannelDiff(back, pic), 6);
  // Guards against a quality argument that is ignored: the same picture must take fewer bytes at
  // 10 than at 95.
  EXPECT_LT(EncodeJpeg(pic, 10).size(), EncodeJpeg(pic, 95).size());
}

TEST(CodecTest, JpegGreyAndCmyk) {
  // 16x8 blocks: flat areas keep the test free of ringing.
  std::vector<uint8_t> grey(16 * 8);
  // JPEG transforms blocks of 8x8 pixels, so changing the value exactly at column 8 keeps every
  // block flat and its colour nearly exact.
  for (int i = 0; i < 16 * 8; ++i) grey[i] = (i % 16) < 8 ? 40 : 200;
  Bitmap32 g = DecodePicture(BuildJpeg(16, 8, 1, grey), "jpg");
  EXPECT_NEAR(static_cast<int>(g.At(2, 3) & 0xFF), 40, 2);
  EXPECT_EQ(g.At(2, 3) >> 24, 0xFFu);
  EXPECT_EQ((g.At(12, 5) & 0xFF) * 0x010101u, g.At(12, 5) & 0xFFFFFF);  // grey: equal channels

  // Inverted CMYK: left half pure red ink (M, Y), right half 50% black.
  std::vector<uint8_t> cmyk;
  // In inverted CMYK 255 means no ink and 0 full ink. {255, 0, 0, 255} is therefore full magenta
  // and yellow, which is red, and a K of 128 without other ink gives a grey of 128, or 0x80.
  for (int i = 0; i < 16 * 8; ++i) {
    if ((i % 16) < 8) cmyk.insert(cmyk.end(), {255, 0, 0, 255});
    else cmyk.insert(cmyk.end(), {255, 255, 255, 128});
  }
  Bitmap32 c = DecodePicture(BuildJpeg(16, 8, 4, cmyk), "jpg");
  EXPECT_LE(MaxChannelDiff(Expected(1, 1, {c.At(3, 3)}), Expected(1, 1, {P(0xFF0000)})), 3);
  EXPECT_LE(MaxChannelDiff(Expected(1, 1, {c.At(12, 3)}), Expected(1, 1, {P(0x808080)})), 3);
}

TEST(CodecTest, GifKeepsFewColoursExactlyAndDithersMany) {
  Bitmap32 few(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) few.Set(x, y, 0xFF000000u | ((x * 31 + y * 17) % 200) * 0x010203u);
  // The modulus allows at most 200 different colours, which fit a GIF palette of 256, so nothing
  // may be approximated. The largest, 199 * 0x010203, stays below 2^24 and leaves the alpha byte
  // alone.
  EXPECT_EQ(DecodePicture(EncodeGif(few), "gif"), few);

  Bitmap32 many = SmoothPicture(64, 64);
  Bitmap32 back = DecodePicture(EncodeGif(many), "gif");
  EXPECT_LE(MaxChannelDiff(back, many), 51);  // one step of the coarsest palette axis
  // Ordered dithering keeps local averages: compare 8x8 block means.
  for (int by = 0; by < 64; by += 8)
    for (int bx = 0; bx < 64; bx += 8)
      for (int shift = 0; shift < 24; shift += 8) {
        int sa = 0, sb = 0;
        for (int y = by; y < by + 8; ++y)
          for (int x = bx; x < bx + 8; ++x) sa += (many.At(x, y) >> shift) & 0xFF, sb += (back.At(x, y) >> shift) & 0xFF;
        // The sums are divided by the 64 pixels of a block. Single pixels may be off by up to 51,
        // but the errors have to cancel out locally; plain rounding to the nearest palette colour
        // could pass the per-pixel check and still fail here.
        EXPECT_NEAR(sa / 64.0, sb / 64.0, 12.0) << bx << "," << by;
      }
}

TEST(CodecTest, AnimatedGifLoopsWithDelayAndOneImagePerFrame) {
  std::vector<Bitmap32> frames;
  for (int i = 0; i < 6; ++i) {
    Bitmap32 f = SmoothPicture(50, 40);
    f.FillRect(Rect{i * 5, 10, i * 5 + 8, 20}, 0xFFFF0000u);
    frames.push_back(f);
  }
  frames.push_back(frames.back());  // an unchanged frame
  std::vector<uint8_t> data = EncodeAnimatedGif(frames, 7);
  // The animation's first frame must come out no worse and no better than the same picture saved
  // as a still GIF, so both writers are held to the same colour error.
  EXPECT_EQ(MaxChannelDiff(DecodePicture(data, "gif"), frames[0]), MaxChannelDiff(DecodePicture(EncodeGif(frames[0]), "gif"), frames[0]));

  struct Reader {
    std::span<const uint8_t> d;
    size_t pos = 0;
  } reader{data};
  int err = 0;
  // Lets giflib read from memory. Near the end fewer bytes than asked for are returned, which
  // giflib takes as a failed read, so a file that stops early makes the slurp below fail instead
  // of reading past the data.
  GifFileType* gif = DGifOpen(&reader, [](GifFileType* g, GifByteType* buf, int len) {
    auto* r = static_cast<Reader*>(g->UserData);
    size_t n = std::min<size_t>(len, r->d.size() - r->pos);
    std::memcpy(buf, r->d.data() + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
  }, &err);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->ImageCount, 7);
  EXPECT_EQ(gif->SWidth, 50);
  bool loops = false;
  // giflib attaches extensions to the image that follows them and keeps only trailing ones on the
  // file itself. The loop marker is therefore looked for in both places.
  for (int i = 0; i < gif->ExtensionBlockCount; ++i) {
    const ExtensionBlock& e = gif->ExtensionBlocks[i];
    if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 && std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0) loops = true;
  }
  for (int i = 0; i < gif->ImageCount && !loops; ++i)
    for (int j = 0; j < gif->SavedImages[i].ExtensionBlockCount; ++j) {
      const ExtensionBlock& e = gif->SavedImages[i].ExtensionBlocks[j];
      if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 && std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0) loops = true;
    }
  EXPECT_TRUE(loops);
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK);
    // The delay is counted in hundredths of a second and has to stand on every frame, including
    // the unchanged last one.
    EXPECT_EQ(gcb.DelayTime, 7);
  }
  // Later frames carry only the changed rectangle.
  EXPECT_LT(gif->SavedImages[2].ImageDesc.Width, 50);
  // The last frame repeats the one before, yet it still needs an image to carry its delay, so it
  // shrinks to one pixel in width and is not dropped.
  EXPECT_EQ(gif->SavedImages[6].ImageDesc.Width, 1);
  DGifCloseFile(gif, &err);

  EXPECT_THROW(EncodeAnimatedGif({}, 5), PictureError);
  EXPECT_THROW(EncodeAnimatedGif({Bitmap32(2, 2), Bitmap32(3, 2)}, 5), PictureError);
}

// One bitmap variant: the layout to build, the pixels it must decode to, and the extension passed
// to the decoder.
struct BmpCase {
  const char* name;
  BmpLayout layout;
  Bitmap32 want;
  const char* ext = "bmp";
};

std::vector<BmpCase> BmpCases() {
  // Indices: top row 0 1 2, bottom row 3 0 1 (bottom-up files store the bottom row first).
  const Bitmap32 pal3x2 = Expected(3, 2, {P(0), P(0xFF0000), P(0x00FF00), P(0x0000FF), P(0), P(0xFF0000)});
  // Each layout gives header size, width, height, bits per pixel, compression, channel masks,
  // palette and pixel bytes, in that order. A negative height means that the rows are stored top
  // first.
  std::vector<BmpCase> c;
  // One bit per pixel, highest bit first: 0x80 is 1 0 0, the bottom row, and 0x60 is 0 1 1, the
  // top row.
  c.push_back({"1bpp", {40, 3, 2, 1, 0, {}, {0x000000, 0xFFFFFF}, PadRows({{0x80}, {0x60}})},
               Expected(3, 2, {P(0), P(0xFFFFFF), P(0xFFFFFF), P(0xFFFFFF), P(0), P(0)})});
  c.push_back({"4bpp", {40, 3, 2, 4, 0, {}, kPalette, PadRows({{0x30, 0x10}, {0x01, 0x20}})}, pal3x2});
  c.push_back({"8bpp", {40, 3, 2, 8, 0, {}, kPalette, PadRows({{3, 0, 1}, {0, 1, 2}})}, pal3x2});
  c.push_back({"8bpp top-down", {40, 3, -2, 8, 0, {}, kPalette, PadRows({{0, 1, 2}, {3, 0, 1}})}, pal3x2});
  c.push_back({"8bpp OS/2 core header", {12, 3, 2, 8, 0, {}, kPalette, PadRows({{3, 0, 1}, {0, 1, 2}})}, pal3x2});
  {
    BmpCase pk{"packed DIB", {40, 3, 2, 8, 0, {}, kPalette, PadRows({{3, 0, 1}, {0, 1, 2}})}, pal3x2, "dib"};
    // A packed DIB begins directly with the info header, so the same bytes are built without the
    // file header in front.
    pk.layout.fileHeader = false;
    c.push_back(pk);
  }
  c.push_back({"2bpp", {40, 3, 1, 2, 0, {}, kPalette, PadRows({{0b00011011}})},
               Expected(3, 1, {P(0), P(0xFF0000), P(0x00FF00)})});
  // 16 bits 5-5-5: red 31 -> 255, green 16 -> 132 (16*255/31 = 131.6), blue 1 -> 8.
  c.push_back({"16bpp 555", {40, 1, 1, 16, 0, {}, {}, PadRows({{0x01, 0x7E}})},
               Expected(1, 1, {P(0xFF8408)})});
  // 16 bits 5-6-5 by bit fields: green 63 -> 255, red 0, blue 31.
  c.push_back({"16bpp 565 bitfields", {40, 2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, PadRows({{0xE0, 0x07, 0x1F, 0x00}})},
               Expected(2, 1, {P(0x00FF00), P(0x0000FF)})});
  // Bytes are stored blue, green, red: 1, 2, 3 becomes 0x030201. It is the first row in the file
  // and so the bottom one of the picture.
  c.push_back({"24bpp", {40, 2, 2, 24, 0, {}, {}, PadRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}})},
               Expected(2, 2, {P(0x090807), P(0x0C0B0A), P(0x030201), P(0x060504)})});
  c.push_back({"32bpp keeps fourth byte", {40, 2, 1, 32, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0x80}},
               Expected(2, 1, {0x00030201u, 0x80060504u})});
  // The masks name only red, green and blue, yet with the 40-byte header the fourth byte, 0x40, is
  // still taken as alpha. The V4 header case below, whose alpha mask is explicitly zero, gives an
  // opaque pixel instead.
  c.push_back({"32bpp bitfields without alpha mask", {40, 1, 1, 32, 3, {0xFF0000, 0xFF00, 0xFF}, {}, {1, 2, 3, 0x40}},
               Expected(1, 1, {0x40030201u})});
  // Red is in the lowest byte here, so the bytes 1, 2, 3, 4 read as red 1, green 2, blue 3 and
  // alpha 4. A decoder that assumed the usual blue-first order would swap red and blue.
  c.push_back({"32bpp RGBA V5 header", {124, 2, 1, 32, 3, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {}, {1, 2, 3, 4, 5, 6, 7, 0}},
               Expected(2, 1, {0x04010203u, 0x00050607u})});
  // The bytes 9, 1, 2, 3 form 0x03020109: red is 3, green 2 and blue 1. The 9 belongs to no mask
  // and must not turn up as alpha.
  c.push_back({"32bpp V4 header, bit fields without alpha", {108, 1, 1, 32, 3, {0xFF000000, 0xFF0000, 0xFF00, 0}, {}, {9, 1, 2, 3}},
               Expected(1, 1, {0xFF030201u})});
  c.push_back({"32bpp alpha bit fields", {40, 1, 1, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, {1, 2, 3, 0x7F}},
               Expected(1, 1, {0x7F030201u})});
  // RLE8, 4x3: bottom row "run of 4 x idx1", middle "absolute 3 2 1 + run 1 x idx 0", top: delta skips
  // 2 pixels then run 2 x idx 3. Skipped pixels are opaque black.
  c.push_back({"RLE8", {40, 4, 3, 8, 1, {}, kPalette,
                        {4, 1, 0, 0, 0, 3, 3, 2, 1, 0, 1, 0, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1}},
               Expected(4, 3, {P(0), P(0), P(0x0000FF), P(0x0000FF), P(0x0000FF), P(0x00FF00), P(0xFF0000), P(0),
                               P(0xFF0000), P(0xFF0000), P(0xFF0000), P(0xFF0000)}),
               "rle"});
  // RLE4, 5x2: bottom "run 5 of nibbles 1,2 alternating", top "absolute 3 (3,0,2) + run 2 x 1".
  c.push_back({"RLE4", {40, 5, 2, 4, 2, {}, kPalette, {5, 0x12, 0, 0, 0, 3, 0x30, 0x20, 2, 0x11, 0, 1}},
               Expected(5, 2, {P(0x0000FF), P(0), P(0x00FF00), P(0xFF0000), P(0xFF0000), P(0xFF0000), P(0x00FF00),
                               P(0xFF0000), P(0x00FF00), P(0xFF0000)})});
  return c;
}

TEST(CodecTest, WindowsBitmapVariants) {
  for (BmpCase& c : BmpCases()) {
    std::vector<uint8_t> file = BuildBmp(c.layout);
    Bitmap32 got;
    try {
      got = DecodePicture(file, c.ext);
    } catch (const PictureError& e) {
      // Records the failure and goes on, so one variant that does not decode does not hide the
      // results of the others.
      ADD_FAILURE() << c.name << ": " << e.what();
      continue;
    }
    EXPECT_EQ(got, c.want) << c.name;
    // Every variant cut short is refused.
    for (size_t cut : {size_t{0}, size_t{3}, file.size() - 5}) {
      if (c.layout.compression == 1 || c.layout.compression == 2) cut = std::min(cut, file.size() - 3);
      // Row padding is at most three bytes, so an uncompressed file cut by five bytes has lost
      // pixel data and not just filler.
      EXPECT_NE(ErrorOf(std::span(file).first(cut), c.ext), "") << c.name << " cut at " << cut;
    }
  }
}

TEST(CodecTest, BitmapRleSkippingAndOverlongRunsStayInside) {
  // Delta beyond the picture, a run longer than the row, end of bitmap early.
  BmpLayout s{40, 2, 2, 8, 1, {}, kPalette, {9, 2, 0, 0, 0, 2, 5, 9, 3, 1, 0, 1}};
  // The run of 9 fills the two pixels of the bottom row and is cut off there. The delta of 5 right
  // and 9 up then leaves the picture, so the following run of 3 paints nothing and the top row
  // stays black.
  Bitmap32 got = DecodePicture(BuildBmp(s), "bmp");
  EXPECT_EQ(got, Expected(2, 2, {P(0), P(0), P(0x00FF00), P(0x00FF00)}));
}

// Builds the bitmap part of an icon: colour rows first, then the one-bit AND mask, in which a set
// bit makes its pixel transparent. Both parts are passed in bottom row first and already padded.
std::vector<uint8_t> IconDib(int w, int h, int bpp, const std::vector<uint8_t>& xorBits, const std::vector<uint8_t>& andBits,
                             std::vector<uint32_t> palette = {}) {
  BmpLayout s{40, w, h, bpp, 0, {}, std::move(palette), xorBits};
  s.bits.insert(s.bits.end(), andBits.begin(), andBits.end());
  s.fileHeader = false;
  // An icon's header declares twice the picture's height, because it counts the mask rows as well
  // as the colour rows.
  s.iconHeight = true;
  return BuildBmp(s);
}

TEST(CodecTest, IconTakesTheLargestImageWithItsTransparency) {
  // 2x2 8-bit image stored bottom row first; the AND mask makes the
  // bottom-left pixel transparent.
  std::vector<uint8_t> small = IconDib(2, 2, 8, PadRows({{1, 2}, {3, 0}}), PadRows({{0x80}, {0x00}}), kPalette);
  // 3x2 32-bit image with its own alpha.
  std::vector<uint8_t> big = IconDib(3, 2, 32, {1, 2, 3, 0xFF, 4, 5, 6, 0x80, 7, 8, 9, 0, 10, 11, 12, 0x10, 13, 14, 15, 0x20, 16, 17, 18, 0x30},
                                     PadRows({{0}, {0}}));
  // The masked pixel loses only its alpha: palette entry 1 comes back as 0x00FF0000, with the red
  // still in it.
  EXPECT_EQ(DecodePicture(BuildIco({small}), "ico"), Expected(2, 2, {P(0x0000FF), P(0), 0x00FF0000u, P(0x00FF00)}));
  // 3x2 wins over 2x2 although it comes second in the file. Its mask is all zero, so the varying
  // alpha values can only come from the pixels' own fourth bytes.
  EXPECT_EQ(DecodePicture(BuildIco({small, big}), ".ICO"),
            Expected(3, 2, {0x100C0B0Au, 0x200F0E0Du, 0x30121110u, 0xFF030201u, 0x80060504u, 0x00090807u}));

  // A 32-bit image whose alpha bytes are all zero uses its AND mask.
  std::vector<uint8_t> noAlpha = IconDib(1, 2, 32, {1, 2, 3, 0, 4, 5, 6, 0}, PadRows({{0x80}, {0x00}}));
  EXPECT_EQ(DecodePicture(BuildIco({noAlpha}), "ico"), Expected(1, 2, {0xFF060504u, 0x00030201u}));

  // PNG inside, larger than the bitmap one.
  Bitmap32 pngPic = NoisePicture(4, 4, 9);
  // One translucent pixel shows that the PNG's alpha passes through the icon decoder unchanged.
  pngPic.Set(0, 0, 0x11223344u);
  EXPECT_EQ(DecodePicture(BuildIco({small, EncodePng(pngPic)}), "ico"), pngPic);

  EXPECT_NE(ErrorOf(BuildIco({}), "ico"), "");
  std::vector<uint8_t> cut = BuildIco({small});
  cut.resize(cut.size() - 6);  // AND mask rows missing
  EXPECT_NE(ErrorOf(cut, "ico"), "");
}

TEST(CodecTest, GifTransparencyInterlaceAndFrameOffset) {
  GifLayout s;
  s.screenWidth = 4;
  s.screenHeight = 10;
  s.left = 1;
  s.top = 1;
  s.width = 2;
  s.height = 9;
  s.palette = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
  // Index 2 is the transparent one, so the whole second column is see-through, and so are rows 2
  // and 6 of the first.
  for (int y = 0; y < 9; ++y) s.indices.insert(s.indices.end(), {static_cast<uint8_t>(y % 4), 2});
  s.transparent = 2;
  for (bool interlace : {false, true}) {
    // Interlaced rows are stored in the order 0, 8, 4, 2, 6, 1, 3, 5, 7. The expected pixels are
    // the same for both settings, so rows left in file order would show up as wrong colours.
    s.interlace = interlace;
    Bitmap32 got = DecodePicture(BuildGif(s), "gif");
    ASSERT_EQ(got.Width(), 4);
    ASSERT_EQ(got.Height(), 10);
    EXPECT_EQ(got.At(0, 0), 0u);  // outside the frame: transparent
    EXPECT_EQ(got.At(3, 5), 0u);
    for (int y = 0; y < 9; ++y) {
      Pixel want = (y % 4) == 2 ? 0u : P(s.palette[y % 4]);
      EXPECT_EQ(got.At(1, 1 + y), want) << "row " << y << " interlace " << interlace;
      EXPECT_EQ(got.At(2, 1 + y), 0u);
    }
  }
  // A frame reaching past the logical screen grows the canvas.
  s.screenWidth = 1;
  s.screenHeight = 1;
  Bitmap32 grown = DecodePicture(BuildGif(s), "gif");
  // The frame starts at (1, 1) and measures 2 x 9, so the canvas has to reach 1 + 2 = 3 across and
  // 1 + 9 = 10 down.
  EXPECT_EQ(grown.Width(), 3);
  EXPECT_EQ(grown.Height(), 10);
}

TEST(CodecTest, TiffVariantsFromMemory) {
  const int w = 5, h = 3;
  Bitmap32 pic = NoisePicture(w, h, 4);
  // Makes the sample bytes for n channels: grey uses the green channel, three are red, green,
  // blue, and a fourth is alpha, which is 0 in the first column and 255 elsewhere.
  auto samples = [&](int n) {
    std::vector<uint8_t> d;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Pixel p = pic.At(x, y);
        uint8_t r = p >> 16, g = p >> 8, b = p;
        if (n == 1) d.push_back(g);
        if (n >= 3) d.insert(d.end(), {r, g, b});
        if (n == 4) d.push_back(static_cast<uint8_t>(x == 0 ? 0 : 255));
      }
    return d;
  };
  for (int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
    TiffLayout rgb{w, h, 3, compression, samples(3), 2};  // two pages: the first is shown
    EXPECT_EQ(DecodePicture(BuildTiff(rgb), "tif"), pic) << compression;
  }
  Bitmap32 grey = DecodePicture(BuildTiff(TiffLayout{w, h, 1, COMPRESSION_NONE, samples(1)}), ".TIFF");
  EXPECT_EQ(grey.At(2, 1), P(((pic.At(2, 1) >> 8) & 0xFF) * 0x010101u));
  // Also shows that the "fax" extension leads to the TIFF decoder.
  Bitmap32 rgba = DecodePicture(BuildTiff(TiffLayout{w, h, 4, COMPRESSION_NONE, samples(4)}), "fax");
  // Where alpha is 0 the whole pixel comes back as 0, although the file holds a colour there;
  // compare the BMP and PNG round trips, which keep it.
  EXPECT_EQ(rgba.At(0, 1), 0u);
  EXPECT_EQ(rgba.At(3, 2), pic.At(3, 2));
}

// Files of every format for the damage tests.
std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleFiles() {
  Bitmap32 pic = NoisePicture(64, 48, 7);
  Bitmap32 icoPic = NoisePicture(32, 32, 8);
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      Pixel p = pic.At(x, y);
      rgb.insert(rgb.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
    }
  // RLE8, 64x2: a run row, then an absolute row.
  std::vector<uint8_t> rle{64, 1, 0, 0, 0, 64};
  // The absolute run announced by 0, 64 is followed by its 64 literal indices. The count is even,
  // so no padding byte is needed before the end marker 0, 1.
  rle.insert(rle.end(), 64, 2);
  rle.insert(rle.end(), {0, 1});
  std::vector<uint8_t> icoBits;
  // Icon rows are stored bottom first. The mask that goes with them is 32 rows of 4 bytes, 128
  // zero bytes, which hides nothing.
  for (int y = 31; y >= 0; --y)
    for (int x = 0; x < 32; ++x) fixtures::Put32(icoBits, icoPic.At(x, y));
  return {
      {"bmp", EncodeBmp(pic)},
      {"jpg", EncodeJpeg(pic, 80)},
      {"png", EncodePng(pic)},
      {"gif", EncodeGif(pic)},
      {"tif", BuildTiff(TiffLayout{64, 48, 3, COMPRESSION_LZW, rgb})},
      {"ico", BuildIco({IconDib(32, 32, 32, icoBits, std::vector<uint8_t>(128))})},
      {"rle", BuildBmp(BmpLayout{40, 64, 2, 8, 1, {}, kPalette, rle})},
  };
}

TEST(CodecTest, TruncatedFilesOfEveryFormatAreRefused) {
  for (auto& [ext, file] : SampleFiles()) {
    // The whole file must decode first; otherwise the refusals below would prove nothing about the
    // cut.
    ASSERT_EQ(ErrorOf(file, ext), "") << ext;
    const size_t n = file.size();
    for (size_t cut : {size_t{0}, size_t{1}, size_t{10}, n / 4, n / 2, n * 3 / 4, n - 5}) {
      // Only the trailer (GIF) or the IEND chunk (PNG) is gone: the image is whole.
      if ((ext == "gif" || ext == "png") && cut == n - 5) continue;
      EXPECT_NE(ErrorOf(std::span(file).first(cut), ext), "") << ext << " cut at " << cut << " of " << n;
    }
  }
}

TEST(CodecTest, DamagedFilesRaisePictureErrorOnly) {
  // The fixed seed makes every run damage the same bytes, so a failure can be repeated. Adding a
  // format or changing the number of rounds shifts the damage done to all files after it.
  std::mt19937 rng(1234);
  for (auto& [ext, file] : SampleFiles()) {
    for (int round = 0; round < 150; ++round) {
      std::vector<uint8_t> bad = file;
      int changes = 1 + round % 4;
      for (int i = 0; i < changes; ++i) {
        // Mostly in the first bytes, where the headers are.
        size_t limit = round % 2 ? std::min<size_t>(bad.size(), 200) : bad.size();
        bad[rng() % limit] = static_cast<uint8_t>(rng());
      }
      try {
        Bitmap32 b = DecodePicture(bad, ext);
        // Damage may leave a file that still decodes, which is fine as long as the result keeps to
        // the pixel limit. Any exception other than PictureError escapes and fails the test.
        EXPECT_LE(static_cast<int64_t>(b.Width()) * b.Height(), kMaxPicturePixels);
      } catch (const PictureError&) {
      }
    }
  }
}

// PNG stores its numbers with the highest byte first. The vector must already reach at + 4 bytes,
// since nothing is appended.
void PutBe32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (24 - 8 * i));
}

TEST(CodecTest, HugeDeclaredDimensionsAreRefusedBeforeAllocation) {
  Bitmap32 small = NoisePicture(8, 8, 3);
  const std::string tooLarge = "too large";
  // BMP: 70000 x 70000.
  std::vector<uint8_t> bmp = EncodeBmp(small);
  // Offsets 18 and 22 hold width and height, lowest byte first: 70 11 01 00 is 0x00011170, or
  // 70000.
  for (size_t at : {18, 22}) bmp[at] = 0x70, bmp[at + 1] = 0x11, bmp[at + 2] = 0x01, bmp[at + 3] = 0;
  EXPECT_NE(ErrorOf(bmp, "bmp").find(tooLarge), std::string::npos) << ErrorOf(bmp, "bmp");
  // BMP, 2^30 x 1: one dimension alone.
  bmp = EncodeBmp(small);
  // Sets the width to 0x40000000. For the height two bytes are enough, because the upper two are
  // already zero from the 8-pixel original.
  bmp[18] = bmp[19] = bmp[20] = 0, bmp[21] = 0x40, bmp[22] = 1, bmp[23] = 0;
  EXPECT_NE(ErrorOf(bmp, "bmp").find(tooLarge), std::string::npos) << ErrorOf(bmp, "bmp");

  // PNG: IHDR 30000 x 30000 (within libpng's own limits), CRC recomputed.
  std::vector<uint8_t> png = EncodePng(small);
  PutBe32(png, 16, 30000);
  PutBe32(png, 20, 30000);
  // The checksum covers 17 bytes from offset 12, the chunk's type and its 13 data bytes. With a
  // stale one the file would be refused as damaged, and the size check would not be what is
  // tested.
  PutBe32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
  EXPECT_NE(ErrorOf(png, "png").find(tooLarge), std::string::npos) << ErrorOf(png, "png");

  // JPEG: SOF0 60000 x 60000.
  std::vector<uint8_t> jpg = EncodeJpeg(small);
  // The search begins after the two-byte start marker and looks for FF C0, the frame header; the
  // assertion after it makes sure that all four size bytes lie inside the file.
  size_t sof = 2;
  while (sof + 9 < jpg.size() && !(jpg[sof] == 0xFF && jpg[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 9, jpg.size());
  // Height is at 5 and 6 and width at 7 and 8 from the marker, highest byte first: EA 60 is 60000.
  jpg[sof + 5] = jpg[sof + 7] = 0xEA, jpg[sof + 6] = jpg[sof + 8] = 0x60;
  EXPECT_NE(ErrorOf(jpg, "jpg").find(tooLarge), std::string::npos) << ErrorOf(jpg, "jpg");

  // GIF: screen and frame 65535 x 65535.
  GifLayout g;
  g.screenWidth = g.screenHeight = g.width = g.height = 65535;
  g.palette = {0, 0xFFFFFF};
  g.indices.assign(65535, 0);
  // Only the header and a first row are written; the size check comes before any row is read.
  std::vector<uint8_t> gif;
  {
    gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
           ',', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0, ';'};
  }
  EXPECT_NE(ErrorOf(gif, "gif").find(tooLarge), std::string::npos) << ErrorOf(gif, "gif");
  // A small frame on a huge logical screen.
  gif[24] = 1, gif[25] = 0, gif[26] = 1, gif[27] = 0;
  EXPECT_NE(ErrorOf(gif, "gif").find(tooLarge), std::string::npos) << ErrorOf(gif, "gif");

  // TIFF: 40000 x 40000 with only a first row of data.
  TiffLayout t{40000, 40000, 1, COMPRESSION_LZW, {}, 1, true};
  std::vector<uint8_t> tif = BuildTiff(t);
  EXPECT_NE(ErrorOf(tif, "tif").find(tooLarge), std::string::npos) << ErrorOf(tif, "tif");

  // ICO: a BMP inside declaring 70000 x 70000.
  std::vector<uint8_t> ico = BuildIco({IconDib(2, 2, 32, std::vector<uint8_t>(16), PadRows({{0}, {0}}))});
  // The directory header takes 6 bytes and its single entry 16, so the bitmap header starts at 22,
  // with its width 4 and its height 8 bytes further on.
  size_t dib = 6 + 16;
  for (size_t at : {dib + 4, dib + 8}) ico[at] = 0x70, ico[at + 1] = 0x11, ico[at + 2] = 0x02, ico[at + 3] = 0;
  EXPECT_NE(ErrorOf(ico, "ico").find(tooLarge), std::string::npos) << ErrorOf(ico, "ico");
}

// Dimensions within the picture limit that the file's data could never
// fill are refused before the pixels are allocated: a 16000 x 16000 picture
// (a gigabyte) from a few bytes. Pictures whose data is there still decode.
TEST(CodecTest, DataTooShortForTheDeclaredSizeIsRefusedBeforeAllocation) {
  const std::string tooShort = "data too short";
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* ext;
  };
  std::vector<Case> cases;
  for (int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_PACKBITS, COMPRESSION_ADOBE_DEFLATE}) {
    cases.push_back({"TIFF", BuildTiff(TiffLayout{16000, 16000, 1, compression, {}, 1, true}), "tif"});
  }
  cases.push_back({"RLE8 ending at once", BuildBmp(BmpLayout{40, 16000, 16000, 8, 1, {}, kPalette, {0, 1}}), "bmp"});
  // Two runs of 255 pixels each are far from the 256 million that the header declares.
  cases.push_back({"RLE4 of a few runs", BuildBmp(BmpLayout{40, 16000, 16000, 4, 2, {}, kPalette, {255, 0x11, 0, 0, 255, 0x22, 0, 1}}), "rle"});
  // A PNG whose header says 16000 x 16000 in front of a 1 x 1 picture's data.
  std::vector<uint8_t> png = EncodePng(NoisePicture(1, 1, 3));
  // 0x3E80 is 16000. The checksum is recomputed below so that the header itself is valid and only
  // the amount of data can be at fault.
  for (size_t at : {16, 20}) png[at] = 0, png[at + 1] = 0, png[at + 2] = 0x3E, png[at + 3] = 0x80;
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  cases.push_back({"PNG", png, "png"});
  for (const Case& c : cases) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const std::string error = ErrorOf(c.file, c.ext);
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_NE(error.find(tooShort), std::string::npos) << c.name << ": " << error;
    // ru_maxrss is the process's peak, which never falls, so the difference is what decoding added
    // to it. The limit of 64 MiB lies far below the gigabyte that the pixels would need.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << c.name;  // KiB
  }
  // Runs and ends of lines fill a 1000 x 300 RLE8 picture from 3000 bytes.
  std::vector<uint8_t> rle;
  // A run holds at most 255 pixels, so a row takes four: 3 * 255 + 235 = 1000. With the
  // end-of-line pair that makes ten bytes a row.
  for (int y = 0; y < 300; ++y) rle.insert(rle.end(), {255, 1, 255, 1, 255, 1, 235, 1, 0, 0});
  rle.insert(rle.end(), {0, 1});
  const Bitmap32 solid = DecodePicture(BuildBmp(BmpLayout{40, 1000, 300, 8, 1, {}, kPalette, rle}), "bmp");
  EXPECT_EQ(solid.Width(), 1000);
  EXPECT_EQ(solid.At(999, 299), P(0xFF0000));
}

TEST(CodecTest, FilesAreReadAndDecodedByTheirExtension) {
  // A writable array is needed because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/glimmer-codec-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/picture.PNG";
  Bitmap32 pic = NoisePicture(6, 5, 2);
  WriteFileBytes(path, EncodePng(pic));
  EXPECT_EQ(LoadPictureFile(path), pic);
  EXPECT_EQ(ReadFileBytes(path), EncodePng(pic));
  EXPECT_THROW(LoadPictureFile(std::string(dir) + "/missing.png"), PictureError);
  const std::string noExt = std::string(dir) + "/picture";
  WriteFileBytes(noExt, EncodePng(pic));
  // The bytes are the same valid PNG as before, so this shows that the format is chosen by the
  // file's extension and not by its content.
  EXPECT_THROW(LoadPictureFile(noExt), PictureError);
  unlink(path.c_str());
  unlink(noExt.c_str());
  rmdir(dir);
  // The directory has just been removed, so the file cannot be created and the write has to throw.
  EXPECT_THROW(WriteFileBytes(std::string(dir) + "/x/y", EncodePng(pic)), std::runtime_error);
}

// Drawn stretched to a size: reduced as far as both sides still cover it,
// aspect ignored; no size known or a format without reduction: full size.
TEST(CodecTest, PictureFileStretchedToASizeIsDecodedNoLargerThanNeeded) {
  char dir[] = "/tmp/glimmer-codec-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string jpeg = std::string(dir) + "/preview.jpg", png = std::string(dir) + "/preview.png";
  WriteFileBytes(jpeg, EncodeJpeg(NoisePicture(800, 600, 3), 90));
  WriteFileBytes(png, EncodePng(NoisePicture(800, 600, 3)));
  const struct {
    const std::string& path;
    int w, h, decodedW, decodedH;
  } cases[] = {{jpeg, 152, 112, 200, 150}, {jpeg, 100, 75, 100, 75},   {jpeg, 101, 40, 200, 150},
               {jpeg, 800, 600, 800, 600}, {jpeg, 1920, 1080, 800, 600}, {jpeg, 0, 0, 800, 600},
               {png, 152, 112, 800, 600}};
  for (const auto& c : cases) {
    // The JPEG comes out at full size, a quarter or an eighth. For 152 x 112 an eighth, 100 x 75,
    // is too small, so 200 x 150 is used; 100 x 75 is met exactly. At 101 x 40 the width alone
    // rules out the eighth, by one pixel. The picture is never enlarged, and the PNG stays at 800
    // x 600.
    const Bitmap32 b = LoadPictureFileStretched(c.path, c.w, c.h);
    EXPECT_EQ(b.Width(), c.decodedW) << c.path << " " << c.w << "x" << c.h;
    EXPECT_EQ(b.Height(), c.decodedH) << c.path << " " << c.w << "x" << c.h;
  }
  unlink(jpeg.c_str());
  unlink(png.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace glimmer
