// `glimmerbox build` on a folder of the pictures Linux desktops and phones
// have: each becomes an item in a format the player decodes, and camera
// JPEGs are stored upright.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <libheif/heif.h>
#include <webp/encode.h>

#include "gfx/ImageCodec.h"
#include "package/Fixtures.h"
#include "package/PackageReader.h"

namespace glimmer {
namespace {

using test::ScratchDir;

// Pixels are 0xAARRGGBB: alpha in the top byte, then red, green and blue. All four colours are
// opaque.
constexpr Pixel kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kOrange = 0xFFFF8000u;

// Compares the four channels one by one, alpha included, so a picture that lost its opacity fails
// as well. The default of 24 leaves room for lossy coding; a tolerance of 0 asks for the exact
// pixel.
bool Near(Pixel a, Pixel b, int tolerance = 24) {
  for (int shift : {0, 8, 16, 24})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

Bitmap32 Solid(int w, int h, Pixel p) {
  Bitmap32 b(w, h);
  b.Clear(p);
  return b;
}

// The BGRA encoders fit because a 0xAARRGGBB pixel lies in little-endian memory as blue, green,
// red, alpha. The encoder allocates the output itself, so it is copied into the vector and then
// given back with WebPFree.
std::vector<uint8_t> Webp(const Bitmap32& b, bool lossless) {
  uint8_t* out = nullptr;
  const size_t size = lossless ? WebPEncodeLosslessBGRA(b.Bytes(), b.Width(), b.Height(), b.Stride(), &out)
                               : WebPEncodeBGRA(b.Bytes(), b.Width(), b.Height(), b.Stride(), 90, &out);
  std::vector<uint8_t> data(out, out + size);
  WebPFree(out);
  return data;
}

// A HEIC picture when libheif has an HEVC encoder here, else AVIF; empty
// when it has neither.
std::pair<std::string, std::vector<uint8_t>> HeifPicture(const Bitmap32& b) {
  for (auto [format, ext] : {std::pair{heif_compression_HEVC, ".heic"}, std::pair{heif_compression_AV1, ".avif"}}) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // Each pass has a context of its own, which must be freed before going on to the next format.
    if (heif_context_get_encoder_for_format(ctx, format, &encoder).code != heif_error_Ok) {
      heif_context_free(ctx);
      continue;
    }
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(b.Width(), b.Height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, b.Width(), b.Height(), 8);
    int stride = 0;
    uint8_t* p = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are found through the stride libheif reports, as they may be padded beyond 3 * width
    // bytes. The plane has no alpha, so the top byte is dropped: 0xFFFF8000 is written as FF 80
    // 00.
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const Pixel c = b.At(x, y);
        uint8_t* d = p + y * stride + x * 3;
        d[0] = static_cast<uint8_t>(c >> 16), d[1] = static_cast<uint8_t>(c >> 8), d[2] = static_cast<uint8_t>(c);
      }
    heif_context_encode_image(ctx, image, encoder, nullptr, nullptr);
    heif_encoder_release(encoder);
    heif_image_release(image);
    std::vector<uint8_t> data;
    // libheif calls this with the encoded bytes and passes &data through as user. Appending keeps
    // the result right even if the bytes come in several calls. The lambda captures nothing, which
    // lets it convert to the C function pointer the struct needs.
    heif_writer writer{1, [](heif_context*, const void* d, size_t n, void* user) {
                         auto* out = static_cast<std::vector<uint8_t>*>(user);
                         out->insert(out->end(), static_cast<const uint8_t*>(d), static_cast<const uint8_t*>(d) + n);
                         return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(ctx, &writer, &data);
    heif_context_free(ctx);
    return {ext, data};
  }
  // Callers test the bytes for emptiness and then leave the HEIF item out of the build and of
  // their checks.
  return {};
}

// The JPEG of a w x h picture, left half red and right half blue, tagged
// with an EXIF orientation of 6 (turn a quarter clockwise).
std::vector<uint8_t> SidewaysJpeg(int w, int h) {
  Bitmap32 b = Solid(w, h, kRed);
  b.FillRect(Rect{w / 2, 0, w, h}, kBlue);
  std::vector<uint8_t> jpeg = EncodeJpeg(b, 95);
  // The length field of 34 counts its own two bytes and what follows, but not the two marker
  // bytes, so the array holds 36 in all. Adding or removing bytes means changing the 34 too.
  const std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                     0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  // The first two bytes are the JPEG's start marker, which has to stay in front; the segment goes
  // right behind it.
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

// Runs `glimmerbox build INPUT --verbose` with a stub made here; returns
// what it printed.
std::string BuildVerbose(const ScratchDir& dir, const std::string& input, const std::string& out) {
  // Standard error is redirected after standard output, so both end up in the log that the tests
  // search. The exit code is checked with EXPECT because ASSERT cannot be used in a function that
  // returns a value; the log is still returned after a failure.
  test::WriteBytes(dir.File("stub"), test::FakeStub());
  const std::string cmd = std::string("'") + GLIMMERBOX_EXE + "' build '" + input + "' --stub '" + dir.File("stub") +
                          "' -o '" + out + "' --store --verbose > '" + dir.File("log") + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<uint8_t> logBytes = test::ReadBytes(dir.File("log"));
  return std::string(logBytes.begin(), logBytes.end());
}

// Cuts the item's bytes out of the saver and decodes them without unpacking anything, which is why
// BuildVerbose passes --store.
Bitmap32 StoredItem(const Package& pkg, const std::vector<uint8_t>& file, size_t i) {
  const ImageEntry& e = pkg.Images.at(i);
  const auto start = file.begin() + pkg.PositionOf(e);
  return DecodePicture(std::vector<uint8_t>(start, start + e.Size), e.Ext.Text());
}

// The numbers in the file names set the order in which the items are expected. Below, i walks the
// package in that order, so a picture added here needs its checks at the matching place.
TEST(BuildConversions, WebpSvgHeifAndSidewaysJpegsBecomeItemsThePlayerShows) {
  ScratchDir dir;
  const std::string pics = dir.File("pics");
  std::filesystem::create_directories(pics);
  test::WriteBytes(pics + "/1.webp", Webp(Solid(40, 30, kRed), false));
  // The left 20 columns are fully transparent and the rest opaque green. Lossless coding lets the
  // checks ask for exact values on both sides.
  Bitmap32 alpha = Solid(40, 30, kGreen);
  alpha.FillRect(Rect{0, 0, 20, 30}, 0x00000000u);
  test::WriteBytes(pics + "/2.webp", Webp(alpha, true));
  test::WriteBytes(pics + "/3.svg",
                   test::Bytes("<svg xmlns='http://www.w3.org/2000/svg' width='160' height='90'>"
                               "<rect width='160' height='90' fill='#0000ff'/></svg>"));
  const auto [heifExt, heif] = HeifPicture(Solid(64, 48, kOrange));
  if (!heif.empty()) test::WriteBytes(pics + "/4" + heifExt, heif);
  RecordProperty("heif", heif.empty() ? "no HEIF encoder" : heifExt);
  test::WriteBytes(pics + "/5.jpg", SidewaysJpeg(64, 32));  // whole blocks: turned losslessly
  // 64 and 32 are multiples of 16, so the first picture has no partial block at its edges; 50 and
  // 30 are not even multiples of 8.
  test::WriteBytes(pics + "/6.jpg", SidewaysJpeg(50, 30));  // partial blocks: decoded and re-encoded
  const std::string out = dir.File("out.scr");
  const std::string log = BuildVerbose(dir, pics, out);
  EXPECT_NE(log.find("1.webp: WebP 40x30 -> JPEG quality 92"), std::string::npos) << log;
  EXPECT_NE(log.find("2.webp: WebP lossless 40x30 -> PNG"), std::string::npos) << log;
  // The drawing is scaled up by 24: 160 * 24 = 3840 and 90 * 24 = 2160.
  EXPECT_NE(log.find("3.svg: SVG 3840x2160 -> PNG"), std::string::npos) << log;
  EXPECT_NE(log.find("5.jpg: EXIF orientation 6 applied losslessly"), std::string::npos) << log;
  EXPECT_NE(log.find("6.jpg: EXIF orientation 6 applied, re-encoded"), std::string::npos) << log;

  const Package pkg = ReadPackage(out);
  const std::vector<uint8_t> file = test::ReadBytes(out);
  auto item = [&](size_t i) { return StoredItem(pkg, file, i); };
  size_t i = 0;
  EXPECT_EQ(pkg.Images[i].Ext.Text(), ".jpg");
  EXPECT_TRUE(Near(item(i).At(20, 15), kRed));
  ++i;
  EXPECT_EQ(pkg.Images[i].Ext.Text(), ".png");
  // Column 5 lies in the transparent half, column 30 in the green one.
  EXPECT_EQ(item(i).At(5, 5) >> 24, 0u);  // alpha kept
  EXPECT_TRUE(Near(item(i).At(30, 15), kGreen, 0));
  ++i;
  EXPECT_EQ(pkg.Images[i].Ext.Text(), ".png");
  const Bitmap32 svg = item(i);
  EXPECT_EQ(svg.Width(), 3840);
  EXPECT_EQ(svg.Height(), 2160);
  EXPECT_TRUE(Near(svg.At(1000, 1000), kBlue, 0));
  if (!heif.empty()) {
    // i moves on only if a HEIF picture was written, so the two JPEGs below are found at the right
    // index either way. The wider tolerance of 40 allows for two lossy steps, HEIF and then JPEG.
    ++i;
    EXPECT_EQ(pkg.Images[i].Ext.Text(), ".jpg") << heifExt;
    EXPECT_EQ(item(i).Width(), 64);
    EXPECT_TRUE(Near(item(i).At(32, 24), kOrange, 40)) << heifExt;
  }
  // k is 0 for 5.jpg and 1 for 6.jpg. The quarter turn swaps the sides: 64x32 becomes 32x64 and
  // 50x30 becomes 30x50.
  for (int k = 0; k < 2; ++k) {
    ++i;
    // Upright: the stored left half (red) is now on top, the tag gone.
    const ImageEntry& e = pkg.Images.at(i);
    const auto start = file.begin() + pkg.PositionOf(e);
    const std::vector<uint8_t> jpeg(start, start + e.Size);
    const Bitmap32 b = DecodePicture(jpeg, ".jpg");
    EXPECT_EQ(b.Width(), k == 0 ? 32 : 30);
    EXPECT_EQ(b.Height(), k == 0 ? 64 : 50);
    // The samples are taken 4 pixels from the top and bottom edges, well away from the border in
    // the middle, where JPEG mixes red and blue.
    EXPECT_TRUE(Near(b.At(b.Width() / 2, 4), kRed, 40)) << k;
    EXPECT_TRUE(Near(b.At(b.Width() / 2, b.Height() - 4), kBlue, 40)) << k;
  }
  // i is now the index of the last expected item, so this also fails if the build added one.
  EXPECT_EQ(pkg.Images.size(), i + 1);
}

// Items a manifest lists go through the same conversions, keep their
// captions and order, and are named by their path in the manifest's folder.
TEST(BuildConversions, ManifestItemsAreConvertedLikeFolderFiles) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.File("show/pics"));
  test::WriteBytes(dir.File("show/pics/a.webp"), Webp(Solid(40, 30, kRed), false));
  test::WriteBytes(dir.File("show/b.svg"),
                   test::Bytes("<svg xmlns='http://www.w3.org/2000/svg' width='90' height='160'>"
                               "<rect width='90' height='160' fill='#00ff00'/></svg>"));
  test::WriteBytes(dir.File("show/c.png"), EncodePng(Solid(8, 8, kBlue)));
  const auto [heifExt, heif] = HeifPicture(Solid(64, 48, kOrange));
  std::string heifItem;
  if (!heif.empty()) {
    test::WriteBytes(dir.File("show/d" + heifExt), heif);
    // The comma belongs to the fragment, so the manifest is valid JSON with or without the HEIF
    // item.
    heifItem = ", {\"file\": \"d" + heifExt + "\"}";
  }
  test::WriteBytes(dir.File("show/show.json"),
                   test::Bytes("{\"items\": [{\"file\": \"pics/a.webp\", \"Text\": \"first\"}, "
                               "{\"file\": \"b.svg\"}, {\"file\": \"c.png\"}" + heifItem + "]}"));
  const std::string out = dir.File("out.scr");
  const std::string log = BuildVerbose(dir, dir.File("show/show.json"), out);
  EXPECT_NE(log.find("pics/a.webp: WebP 40x30 -> JPEG quality 92"), std::string::npos) << log;
  // A tall drawing is limited by its height: 2160 / 160 = 13.5, and 90 * 13.5 = 1215.
  EXPECT_NE(log.find("b.svg: SVG 1215x2160 -> PNG"), std::string::npos) << log;
  EXPECT_EQ(log.find("c.png"), std::string::npos) << log;  // stored as it is
  if (!heif.empty()) {
    // Only the name is looked for, as the rest of the line depends on which encoder was there.
    EXPECT_NE(log.find("d" + heifExt + ": "), std::string::npos) << log;
  }

  const Package pkg = ReadPackage(out);
  const std::vector<uint8_t> file = test::ReadBytes(out);
  // ASSERT stops the test here if items are lacking, before the fixed indexes below are used.
  ASSERT_EQ(pkg.Images.size(), heif.empty() ? 3u : 4u);
  EXPECT_EQ(pkg.Images[0].Ext.Text(), ".jpg");
  EXPECT_EQ(pkg.Images[0].Text.Text(), "first");
  EXPECT_TRUE(Near(StoredItem(pkg, file, 0).At(20, 15), kRed));
  EXPECT_EQ(pkg.Images[1].Ext.Text(), ".png");
  const Bitmap32 svg = StoredItem(pkg, file, 1);
  EXPECT_EQ(svg.Height(), 2160);
  EXPECT_TRUE(Near(svg.At(svg.Width() / 2, 1000), kGreen, 0));
  EXPECT_EQ(pkg.Images[2].Ext.Text(), ".png");
  // The PNG was taken over unconverted, so the pixel must match exactly, alpha included.
  EXPECT_EQ(StoredItem(pkg, file, 2).At(3, 3), kBlue);
  if (!heif.empty()) {
    EXPECT_EQ(pkg.Images[3].Ext.Text(), ".jpg");
    EXPECT_TRUE(Near(StoredItem(pkg, file, 3).At(32, 24), kOrange, 40)) << heifExt;
  }
}

}  // namespace
}  // namespace glimmer
