// `glimmerbox build` on a photo library: a whole folder tree, pictures
// capped in size and turned upright, captions from the photos' dates.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "gfx/ImageCodec.h"
#include "gfx/PhotoFixtures.h"
#include "package/Fixtures.h"
#include "package/PackageReader.h"
#include "tools/ToolRunner.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using test::Result;
using test::ScratchDir;
using test::Tool;

// Runs the build command on small folders of generated pictures, then reads the finished saver
// back to check which pictures went in, in what order, and with what size, pixels and caption. The
// tests fill a ScratchDir and call Build, which writes out.scr there. ReadPackage gives the
// entries, and StoredItem cuts a picture out of the raw file and decodes it. A second Build in the
// same test replaces out.scr, so results must be read before the next call.
constexpr Pixel kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// Compares blue, green and red one by one and ignores alpha. The slack of 40 absorbs JPEG loss and
// scaling, while pure red and pure blue differ by 255 in two channels. The casts to int keep a
// negative difference from wrapping around.
bool Near(Pixel a, Pixel b, int tolerance = 40) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

// A PNG whose width tells the items apart.
void Picture(const std::string& path, int width) {
  fs::create_directories(fs::path(path).parent_path());
  Bitmap32 b(width, 4);
  b.Clear(kBlue);
  test::WriteBytes(path, EncodePng(b));
}

// Options in more go after the fixed ones. StoredItem and the byte comparisons take pictures
// straight from the saver without unpacking them, so they depend on this command line, --store
// included.
Result Build(const ScratchDir& dir, const std::string& input, std::vector<std::string> more = {}) {
  test::WriteBytes(dir.File("stub"), test::FakeStub());
  std::vector<std::string> args = {"build", input, "-o", dir.File("out.scr"), "--stub", dir.File("stub"), "--store"};
  args.insert(args.end(), more.begin(), more.end());
  return Tool(dir, args);
}

// The package gives the entry's position and size, and the bytes come from a second read of the
// same file. The entry's own extension tells the decoder which format to expect.
Bitmap32 StoredItem(const std::string& saver, size_t i) {
  const Package pkg = ReadPackage(saver);
  const std::vector<uint8_t> file = test::ReadBytes(saver);
  // at() throws for an index past the end, so a missing item fails the test instead of reading
  // stray memory.
  const ImageEntry& e = pkg.Images.at(i);
  const auto start = file.begin() + pkg.PositionOf(e);
  return DecodePicture(std::vector<uint8_t>(start, start + e.Size), e.Ext.Text());
}

// The widths come in package order, so one list checks both which pictures were taken and how they
// were sorted.
std::vector<int> ItemWidths(const std::string& saver) {
  std::vector<int> widths;
  for (size_t i = 0; i < ReadPackage(saver).Images.size(); ++i) widths.push_back(StoredItem(saver, i).Width());
  return widths;
}

TEST(PhotoBuild, RecursiveTakesTheTreeInSortedPathOrderSkippingHiddenFolders) {
  ScratchDir dir;
  const std::string lib = dir.File("lib");
  // The files are made in an order unlike the expected one, so a build that kept the order of
  // creation would fail.
  Picture(lib + "/z.png", 1);
  Picture(lib + "/b/1.png", 2);
  Picture(lib + "/a/b/2.png", 3);
  Picture(lib + "/a/2.png", 4);
  Picture(lib + "/a.png", 5);
  // Widths 6 and 7 must not turn up: one hidden folder lies at the top, the other inside a visible
  // folder.
  Picture(lib + "/.thumbnails/t.png", 6);
  Picture(lib + "/a/.cache/c.png", 7);
  Picture(lib + "/.top.png", 8);  // a hidden file in a visible folder stays, as without --recursive

  // Comparing whole path strings would give 8, 5, 4, 3, 2, 1, since '.' (0x2E) sorts before '/'
  // (0x2F) and a.png would come ahead of a/2.png.
  Result r = Build(dir, lib, {"--recursive"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Path order compares names part by part: "a" < "a.png" < "b" < "z.png".
  EXPECT_EQ(ItemWidths(dir.File("out.scr")), (std::vector<int>{8, 4, 3, 5, 2, 1}));

  r = Build(dir, lib);  // without --recursive: the top folder only, as before
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ItemWidths(dir.File("out.scr")), (std::vector<int>{8, 5, 1}));
}

TEST(PhotoBuild, RecursionFollowsNoLinkOutOfTheFolderAndWalksLoopsOnce) {
  ScratchDir dir;
  const std::string lib = dir.File("lib");
  Picture(lib + "/a/1.png", 1);
  // This folder lies beside lib, not in it. Widths 98 and 99 would show in the list if a link led
  // the walk here.
  Picture(dir.File("private/secret.png"), 99);
  Picture(dir.File("private/deeper/secret2.png"), 98);
  fs::create_directory_symlink(dir.File("private"), lib + "/a/out");         // a folder outside
  fs::create_symlink(dir.File("private/secret.png"), lib + "/a/link.png");   // a file outside
  // A relative target is resolved from the folder that holds the link, so ".." in lib/a means lib.
  fs::create_directory_symlink("..", lib + "/a/up");                         // back to lib: a loop
  // Walking lib/a again through z would give four items instead of two.
  fs::create_directory_symlink(lib + "/a", lib + "/z");                      // a folder inside, twice
  fs::create_symlink("1.png", lib + "/a/same.png");                          // a file inside

  const Result r = Build(dir, lib, {"--recursive"});
  // Links that lead outside are reported and skipped, but the build still succeeds.
  ASSERT_EQ(r.code, 0) << r.err;
  // 1.png, and same.png through its link; nothing of private, lib once.
  EXPECT_EQ(ItemWidths(dir.File("out.scr")), (std::vector<int>{1, 1}));
  EXPECT_NE(r.err.find("a/out: leads outside the folder; skipped"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("a/link.png: leads outside the folder; skipped"), std::string::npos) << r.err;
  // The messages may name the link but not its target or anything behind it.
  EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
}

// Camera JPEGs of 640 x 480 as stored; the cap is 200 x 200.
TEST(PhotoBuild, MaxSizeScalesLargerPicturesToFitUprightAndLeavesSmallerOnes) {
  ScratchDir dir;
  const std::string lib = dir.File("lib");
  fs::create_directories(lib);
  Bitmap32 halves(640, 480);
  halves.Clear(kRed);
  halves.FillRect(Rect{320, 0, 640, 480}, kBlue);  // stored: left red, right blue
  // The smaller ratio decides: 200/640 = 0.3125 makes 640x480 into 200x150, and the turned 480x640
  // into 150x200.
  test::WriteBytes(lib + "/1.jpg", fixtures::CameraJpeg(halves, 90, {1, "", true}));
  test::WriteBytes(lib + "/2.jpg", fixtures::CameraJpeg(halves, 90, {6, "", false}));  // a quarter turn clockwise
  Bitmap32 alpha(300, 100);
  alpha.Clear(0x80FF0000u);
  test::WriteBytes(lib + "/3.png", EncodePng(alpha));
  Bitmap32 opaque(300, 100);
  opaque.Clear(kBlue);
  test::WriteBytes(lib + "/4.bmp", EncodeBmp(opaque));
  // Same turn as 2.jpg with the last fixture flag flipped; the result must be the same.
  test::WriteBytes(lib + "/5.jpg", fixtures::CameraJpeg(halves, 90, {6, "", true}));
  // Exactly as high as the cap, so this also checks that a picture that just fits is not
  // converted.
  const std::vector<uint8_t> small = EncodePng(Bitmap32(150, 200));
  test::WriteBytes(lib + "/6.png", small);

  const Result r = Build(dir, lib, {"--max-size", "200x200", "--verbose"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("1.jpg: 640x480 scaled to 200x150, JPEG quality 92"), std::string::npos) << r.out;
  // The size before scaling is the upright one, 480x640, though the file stores 640x480.
  EXPECT_NE(r.out.find("2.jpg: 480x640 scaled to 150x200, JPEG quality 92"), std::string::npos) << r.out;
  // 100 * 200 / 300 is 66.7, rounded to 67.
  EXPECT_NE(r.out.find("3.png: 300x100 scaled to 200x67, PNG"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("6.png"), std::string::npos) << r.out;

  const std::string saver = dir.File("out.scr");
  const Package pkg = ReadPackage(saver);
  ASSERT_EQ(pkg.Images.size(), 6u);
  // One row for each file in name order. The BMP comes out as .png, while scaled JPEGs stay .jpg.
  struct Case {
    const char* Ext;
    int Width, Height;
  } cases[] = {{".jpg", 200, 150}, {".jpg", 150, 200}, {".png", 200, 67}, {".png", 200, 67}, {".jpg", 150, 200},
               {".png", 150, 200}};
  for (size_t i = 0; i < 6; ++i) {
    const Bitmap32 b = StoredItem(saver, i);
    EXPECT_EQ(pkg.Images[i].Ext.Text(), cases[i].Ext) << i;
    EXPECT_EQ(b.Width(), cases[i].Width) << i;
    EXPECT_EQ(b.Height(), cases[i].Height) << i;
  }
  // Upright: the stored left half (red) is on top of the turned ones.
  EXPECT_TRUE(Near(StoredItem(saver, 0).At(20, 75), kRed));
  // The colours meet at x = 100, so samples 20 pixels from the edges stay clear of the blended
  // seam.
  EXPECT_TRUE(Near(StoredItem(saver, 0).At(180, 75), kBlue));
  for (size_t i : {1u, 4u}) {
    EXPECT_TRUE(Near(StoredItem(saver, i).At(75, 20), kRed)) << i;
    EXPECT_TRUE(Near(StoredItem(saver, i).At(75, 180), kBlue)) << i;
  }
  EXPECT_EQ(StoredItem(saver, 2).At(100, 30) >> 24, 0x80u);  // alpha kept
  const std::vector<uint8_t> file = test::ReadBytes(saver);
  const auto at = file.begin() + pkg.PositionOf(pkg.Images[5]);
  // Comparing bytes, not pixels, also catches a lossless re-encoding.
  EXPECT_EQ(std::vector<uint8_t>(at, at + pkg.Images[5].Size), small);  // stored as it was
}

TEST(PhotoBuild, MaxSizeRefusesMalformedSizes) {
  ScratchDir dir;
  Picture(dir.File("lib/a.png"), 4);
  // In turn: no separator, no width, no height, a zero, a negative number, no digits, a third
  // part, and a width that is too large.
  for (const char* bad : {"3840", "x2160", "3840x", "0x100", "100x-5", "axb", "3840x2160x2", "99999x100"}) {
    const Result r = Build(dir, dir.File("lib"), {"--max-size", bad});
    EXPECT_EQ(r.code, 64) << bad;
    EXPECT_NE(r.err.find("--max-size expects WIDTHxHEIGHT"), std::string::npos) << bad << r.err;
  }
}

TEST(PhotoBuild, CaptionTokensTakeTheDateTakenThenTheFileTime) {
  ScratchDir dir;
  const std::string lib = dir.File("Holiday 2024");
  fs::create_directories(lib);
  const Bitmap32 photo = fixtures::PhotoLikePicture(32, 24, 1);
  test::WriteBytes(lib + "/a_beach.jpg", fixtures::CameraJpeg(photo, 80, {1, "2024:07:05 18:30:00", true}));
  test::WriteBytes(lib + "/b_dinner.jpg", fixtures::CameraJpeg(photo, 80, {0, "2023:12:31 23:59:59", false}));
  // A date field of blanks and colons counts as no date, so the file time is used.
  test::WriteBytes(lib + "/c_noclock.jpg", fixtures::CameraJpeg(photo, 80, {0, "    :  :     :  :  ", true}));
  test::WriteBytes(lib + "/d_plain.png", EncodePng(photo));
  // The file time of the last two: 2 March 2021, noon local time.
  std::tm noon{};
  // tm_year counts from 1900 and tm_mon from 0, so 121 and 2 mean March 2021. With tm_isdst at -1,
  // mktime works out daylight saving itself.
  noon.tm_year = 121, noon.tm_mon = 2, noon.tm_mday = 2, noon.tm_hour = 12, noon.tm_isdst = -1;
  const std::time_t t = std::mktime(&noon);
  // This has to follow the writes, which would set the file time anew. The clocks may count from
  // different epochs, hence from_sys.
  for (const char* f : {"/c_noclock.jpg", "/d_plain.png"})
    fs::last_write_time(lib + f, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t)));

  // Doubled braces stand for one literal brace, so {{{date:%Y}}} reads as "{", the year, "}" and
  // gives {2024}. An empty format, as in {date:}, gives an empty caption.
  struct Case {
    const char* Pattern;
    const char* Expected[4];
  } cases[] = {
      {"{date}", {"2024-07-05", "2023-12-31", "2021-03-02", "2021-03-02"}},
      {"{date:%d %B %Y}", {"05 July 2024", "31 December 2023", "02 March 2021", "02 March 2021"}},
      {"{date:%A %H:%M}", {"Friday 18:30", "Sunday 23:59", "Tuesday 12:00", "Tuesday 12:00"}},
      {"{file}", {"a_beach", "b_dinner", "c_noclock", "d_plain"}},
      {"{folder}: {file} {{{date:%Y}}}", {"Holiday 2024: a_beach {2024}", "Holiday 2024: b_dinner {2023}",
                                          "Holiday 2024: c_noclock {2021}", "Holiday 2024: d_plain {2021}"}},
      {"{date:}", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    const Result r = Build(dir, lib, {"--caption", c.Pattern});
    ASSERT_EQ(r.code, 0) << c.Pattern << r.err;
    const Package pkg = ReadPackage(dir.File("out.scr"));
    ASSERT_EQ(pkg.Images.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(pkg.Images[i].Text.Text(), c.Expected[i]) << c.Pattern << " item " << i;
    // An item with an empty caption has text size 0, like one built without --caption; otherwise
    // the size is 20.
    EXPECT_EQ(pkg.Images[0].TextSize, std::string(c.Expected[0]).empty() ? 0 : 20) << c.Pattern;
  }
  // An unknown token, an unclosed brace, a stray closing brace, and a format on a token that takes
  // none.
  for (const char* bad : {"{when}", "{date", "date}", "{file:%Y}"}) {
    const Result r = Build(dir, lib, {"--caption", bad});
    EXPECT_EQ(r.code, 64) << bad;
    EXPECT_NE(r.err.find("--caption"), std::string::npos) << bad << r.err;
  }
}

// Without the new options a folder makes the same saver byte for byte as
// before them: nothing is converted, captioned or reordered.
TEST(PhotoBuild, WithoutTheOptionsTheSaverIsUnchanged) {
  ScratchDir dir;
  const std::string lib = dir.File("lib");
  fs::create_directories(lib + "/sub");
  const Bitmap32 photo = fixtures::PhotoLikePicture(64, 48, 2);
  // The photo carries a date, yet without --caption it must not become a text.
  test::WriteBytes(lib + "/b.jpg", fixtures::CameraJpeg(photo, 80, {1, "2024:07:05 18:30:00", true}));
  test::WriteBytes(lib + "/a.png", EncodePng(photo));
  test::WriteBytes(lib + "/sub/c.png", EncodePng(photo));
  ASSERT_EQ(Build(dir, lib).code, 0);
  const Package pkg = ReadPackage(dir.File("out.scr"));
  ASSERT_EQ(pkg.Images.size(), 2u);
  for (const ImageEntry& e : pkg.Images) {
    EXPECT_EQ(e.Text.Text(), "");
    EXPECT_EQ(e.TextSize, 0);
  }
  const std::vector<uint8_t> file = test::ReadBytes(dir.File("out.scr"));
  // a.png sorts first, so item 1 is b.jpg. It must match the source file byte for byte, metadata
  // included.
  const auto at = file.begin() + pkg.PositionOf(pkg.Images[1]);
  EXPECT_EQ(std::vector<uint8_t>(at, at + pkg.Images[1].Size), test::ReadBytes(lib + "/b.jpg"));
}

}  // namespace
}  // namespace glimmer
