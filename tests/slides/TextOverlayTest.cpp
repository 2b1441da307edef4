#include "slides/TextOverlay.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "slides/Font.h"

namespace glimmer {
namespace {

constexpr Pixel kBackground = 0xFF204060u;

Bitmap32 Frame(int w = 400, int h = 300) {
  Bitmap32 f(w, h);
  f.Clear(kBackground);
  return f;
}

struct PositionCase {
  int position;
  Point expected;
};

TEST(CaptionPositionTest, Table) {
  // margin 10 -> m = 15; text 200 x 20 on 1024 x 768.
  const PositionCase cases[] = {
      {0, {15, 15}},   {1, {809, 15}},   {2, {412, 15}},   {3, {15, 733}},
      {4, {809, 733}}, {5, {412, 733}},  {6, {412, 374}},  {-1, {412, 374}},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptionPosition(c.position, 10, 200, 20, 1024, 768), c.expected) << c.position;
  // A text wider than the screen centres to a negative X (truncating division).
  EXPECT_EQ(CaptionPosition(2, 0, 1025, 20, 1024, 768).X, 0);
  EXPECT_EQ(CaptionPosition(2, 0, 1027, 20, 1024, 768).X, -1);
}

TEST(TextOverlayHelpersTest, SizesColoursAndLines) {
  EXPECT_EQ(FontPixelSize(12), 16);
  EXPECT_EQ(FontPixelSize(10), 13);  // 13.33
  EXPECT_EQ(FontPixelSize(0), 11);   // 8 points
  EXPECT_EQ(FontPixelSize(100000), FontPixelSize(1000));
  EXPECT_EQ(ResolveColor(0x00123456u), 0x00123456u);
  EXPECT_EQ(ResolveColor(0xFF000005u), 0x00FFFFFFu);  // window
  EXPECT_EQ(ResolveColor(0x80000008u), 0x00000000u);  // window text
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(DecodeText("A\xC3\xA9\xE9"), (std::u32string{U'A', U'\u00E9', U'\u00E9'}));
}

TEST(FontTest, MissingFamilyFallsBackToAnInstalledOne) {
  auto verdana = OpenFont("Verdana", 16, false, false);
  auto missing = OpenFont("No Such Family Xq", 16, false, false);
  EXPECT_FALSE(verdana->FilePath().empty());
  EXPECT_FALSE(missing->FilePath().empty());
  EXPECT_GT(verdana->Metrics().LineHeight, 16);
  EXPECT_LT(verdana->Metrics().LineHeight, 24);
  EXPECT_EQ(OpenFont("Verdana", 16, false, false), verdana);  // cached
}

TEST(TextOverlayTest, EmptyTextDrawsNothingNotEvenTheBox) {
  Bitmap32 frame = Frame();
  DrawTextOverlay(frame, "", 0xFFFFFF, 0x0000FF, "", 12, 0, 10, 0, false, false, true);
  EXPECT_EQ(frame, Frame());
}

// Bounding box of the pixels that differ from the background.
Rect ChangedArea(const Bitmap32& f) {
  Rect r{f.Width(), f.Height(), 0, 0};
  for (int y = 0; y < f.Height(); ++y)
    for (int x = 0; x < f.Width(); ++x)
      if (f.At(x, y) != kBackground) r = Rect{std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
  return r;
}

TEST(TextOverlayTest, BoxSpansTheTextRectangleWithFivePixels) {
  for (int position : {0, 2, 4, 6}) {
    Bitmap32 frame = Frame(1024, 768);
    const TextExtent e = MeasureCaption("Caption", "", 12, 0);
    DrawTextOverlay(frame, "Caption", 0x00FFFFFF, 0x000000FF, "", 12, 0, 10, position, false, false, false);
    const Point p = CaptionPosition(position, 10, e.Width, e.Height, 1024, 768);
    EXPECT_EQ(ChangedArea(frame), (Rect{p.X - 5, p.Y - 5, p.X + e.Width + 5, p.Y + e.Height + 5})) << position;
    EXPECT_EQ(frame.At(p.X - 5, p.Y - 5), 0xFFFF0000u);  // box colour 0x000000FF is red
  }
}

TEST(TextOverlayTest, ScreenSizePlacesTheText) {
  Bitmap32 frame = Frame(1024, 768);
  const TextExtent e = MeasureCaption("Hi", "", 12, 0);
  DrawTextOverlay(frame, "Hi", 0x00FFFFFF, 0x000000FF, "", 12, 0, 10, 4, false, false, false, 800, 600);
  EXPECT_EQ(ChangedArea(frame).Right, 800 - 15 + 5);
  EXPECT_EQ(ChangedArea(frame).Bottom, 600 - 15 + 5);
  EXPECT_GT(e.Width, 0);
}

TEST(TextOverlayTest, PlainModeChangesOnlyGlyphPixelsWithoutAntialiasing) {
  Bitmap32 frame = Frame();
  DrawTextOverlay(frame, "Glimmer\r\nbox", 0x0000FFFF, 0, "DejaVu Sans", 14, 0, 0, 6, true, false, true);
  std::set<Pixel> colours;
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) colours.insert(frame.At(x, y));
  // Background, yellow text (0x00BBGGRR 0x0000FFFF) and the black shadow only.
  EXPECT_EQ(colours, (std::set<Pixel>{kBackground, 0xFFFFFF00u, 0xFF000000u}));
}

TEST(TextOverlayTest, LineByLineIsAntialiased) {
  Bitmap32 frame = Frame();
  DrawTextOverlay(frame, "Glimmer", 0x00FFFFFF, 0, "", 14, 0, 0, 6, true, true, false);
  std::set<Pixel> colours;
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) colours.insert(frame.At(x, y));
  EXPECT_GT(colours.size(), 3u);  // partial coverage blends
  EXPECT_TRUE(colours.count(0xFFFFFFFFu));
}

// First row with ink at or below `from`, within the columns of the text.
int FirstInkRow(const Bitmap32& f, int from) {
  for (int y = from; y < f.Height(); ++y)
    for (int x = 0; x < f.Width(); ++x)
      if (f.At(x, y) != kBackground) return y;
  return -1;
}

TEST(TextOverlayTest, SecondLineStartsOneLineHeightLower) {
  for (bool lineByLine : {false, true}) {
    Bitmap32 frame = Frame();
    DrawTextOverlay(frame, "A\r\nA", 0x00FFFFFF, 0, "", 20, 0, 0, 0, true, lineByLine, false);
    const int L = MeasureCaption("A", "", 20, 0).LineHeight;
    const int first = FirstInkRow(frame, 0);
    ASSERT_GE(first, 5);
    int second = -1;
    for (int y = first; y < frame.Height(); ++y) {
      bool ink = false;
      for (int x = 0; x < frame.Width(); ++x) ink |= frame.At(x, y) != kBackground;
      if (!ink) {
        second = FirstInkRow(frame, y);
        break;
      }
    }
    EXPECT_NEAR(second - first, L, lineByLine ? 1 : 0) << lineByLine;
  }
}

TEST(TextOverlayTest, BoldIsWiderAndUnderlineSpansTheLine) {
  const TextExtent regular = MeasureCaption("Wide text", "", 16, 0);
  const TextExtent bold = MeasureCaption("Wide text", "", 16, kTextBold);
  EXPECT_GT(bold.Width, regular.Width);
  EXPECT_EQ(bold.Height, regular.Height);

  Bitmap32 frame = Frame();
  DrawTextOverlay(frame, "Wide text", 0x00FFFFFF, 0, "", 16, kTextUnderline | kTextBold, 0, 0, true, false, false);
  // Some row under the glyphs is ink over the full text width.
  bool fullRow = false;
  for (int y = 5; y < 5 + bold.Height; ++y) {
    int count = 0;
    for (int x = 5; x < 5 + bold.Width; ++x) count += frame.At(x, y) != kBackground;
    fullRow |= count == bold.Width;
  }
  EXPECT_TRUE(fullRow);
}

TEST(TextOverlayTest, StrikeOutAndItalicChangeTheDrawing) {
  Bitmap32 plain = Frame(), struck = Frame(), italic = Frame();
  DrawTextOverlay(plain, "oooo", 0x00FFFFFF, 0, "", 16, 0, 0, 0, true, false, false);
  DrawTextOverlay(struck, "oooo", 0x00FFFFFF, 0, "", 16, kTextStrikeOut, 0, 0, true, false, false);
  DrawTextOverlay(italic, "oooo", 0x00FFFFFF, 0, "", 16, kTextItalic, 0, 0, true, false, false);
  EXPECT_NE(plain, struck);
  EXPECT_NE(plain, italic);
}

// A caption cut by the frame's edges draws the same pixels as the same
// caption drawn whole on a larger frame.
TEST(TextOverlayTest, ClippedCaptionMatchesTheWholeOne) {
  for (bool lineByLine : {false, true}) {
    Bitmap32 whole = Frame(400, 300);
    DrawTextOverlay(whole, "Clipped\nCaption", 0x00FFFFFF, 0x000000FF, "", 24, kTextUnderline, 70, 0, true, lineByLine,
                    true, 400, 300);
    Bitmap32 part = Frame(60, 30);
    DrawTextOverlay(part, "Clipped\nCaption", 0x00FFFFFF, 0x000000FF, "", 24, kTextUnderline, -30, 0, true, lineByLine,
                    true, 400, 300);
    bool same = true;
    for (int y = 0; y < part.Height(); ++y)
      for (int x = 0; x < part.Width(); ++x) same = same && part.At(x, y) == whole.At(x + 100, y + 100);
    EXPECT_TRUE(same) << lineByLine;
    EXPECT_NE(part, Frame(60, 30)) << lineByLine;
  }
}

// Sizes and margins come from the package: the extremes of an int neither
// overflow nor allocate beyond the frame; a margin past the screen puts the
// caption off it.
TEST(TextOverlayTest, ExtremeSizesAndMarginsAreClamped) {
  const struct {
    int size, margin, position;
    bool drawn;
  } cases[] = {
      {INT_MIN, 0, 6, true},   {INT_MAX, 0, 6, true},   {INT_MIN + 1, 0, 0, true},     {12, INT_MAX, 0, false},
      {12, INT_MAX, 4, false}, {12, INT_MIN, 0, false}, {12, INT_MIN, 4, false},       {12, INT_MIN, 6, true},
      {12, INT_MAX, 2, false}, {INT_MAX, INT_MAX, 5, false}, {INT_MIN, INT_MIN, 1, false},
  };
  for (const auto& c : cases) {
    for (bool lineByLine : {false, true}) {
      Bitmap32 frame = Frame(200, 100);
      DrawTextOverlay(frame, "Caption", 0x00FFFFFF, 0x000000FF, "", c.size, 0, c.margin, c.position, false, lineByLine,
                      true);
      EXPECT_EQ(frame != Frame(200, 100), c.drawn) << c.size << " " << c.margin << " " << c.position << " " << lineByLine;
    }
  }
  // The longest caption at the largest size costs no more memory than the
  // frame, and its middle still reaches the frame.
  std::string blocks;
  for (int i = 0; i < 251; ++i) blocks += "\u2588";
  for (bool lineByLine : {false, true}) {
    Bitmap32 frame = Frame(200, 100);
    DrawTextOverlay(frame, blocks, 0x00FFFFFF, 0x000000FF, "", INT_MAX, 0, 0, 6, true, lineByLine, false);
    EXPECT_NE(frame, Frame(200, 100)) << lineByLine;
  }
}

// A fontconfig of its own: "Liberation Serif" from one folder, DejaVu Sans
// (which "Verdana" stands for) from another, so that a test can break either
// file after fontconfig has indexed it.
struct PrivateFonts {
  std::filesystem::path Dir;
  std::filesystem::path Named, Default;
  bool Ok = false;
  PrivateFonts() {
    namespace fs = std::filesystem;
    const fs::path serif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
    const fs::path sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(serif) || !fs::exists(sans)) return;
    Dir = fs::temp_directory_path() / ("glimmer-fonts-" + std::to_string(getpid()));
    fs::create_directories(Dir / "named");
    fs::create_directories(Dir / "default");
    Named = Dir / "named" / "caption.ttf";
    Default = Dir / "default" / "fallback.ttf";
    fs::copy_file(serif, Named, fs::copy_options::overwrite_existing);
    fs::copy_file(sans, Default, fs::copy_options::overwrite_existing);
    std::ofstream conf(Dir / "fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
         << "<dir>" << (Dir / "named").string() << "</dir>\n<dir>" << (Dir / "default").string() << "</dir>\n"
         << "<cachedir>" << (Dir / "cache").string() << "</cachedir>\n"
         << "<alias><family>Verdana</family><prefer><family>DejaVu Sans</family></prefer></alias>\n</fontconfig>\n";
    Ok = conf.good();
  }
  ~PrivateFonts() {
    std::error_code ignored;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ignored);
  }
};

// 0 when the caption falls back to the default font and, with no font left,
// to no caption; another status names the step that failed.
int CaptionWithBrokenFonts() {
  PrivateFonts fonts;
  if (!fonts.Ok) return 10;
  setenv("FONTCONFIG_FILE", (fonts.Dir / "fonts.conf").c_str(), 1);
  if (OpenFont("Liberation Serif", 16, false, false)->FilePath() != fonts.Named.string()) return 11;
  std::filesystem::resize_file(fonts.Named, 16);  // broken after fontconfig indexed it
  Bitmap32 fallback = Frame();
  DrawTextOverlay(fallback, "Caption", 0x00FFFFFF, 0x000000FF, "Liberation Serif", 14, 0, 10, 0, true, false, false);
  Bitmap32 expected = Frame();
  DrawTextOverlay(expected, "Caption", 0x00FFFFFF, 0x000000FF, "Verdana", 14, 0, 10, 0, true, false, false);
  if (fallback == Frame()) return 12;
  if (fallback != expected) return 13;
  std::filesystem::resize_file(fonts.Default, 16);
  Bitmap32 none = Frame();
  DrawTextOverlay(none, "Caption", 0x00FFFFFF, 0x000000FF, "Liberation Serif", 15, 0, 10, 0, false, true, false);
  if (none != Frame()) return 14;
  if (MeasureCaption("Caption", "Liberation Serif", 15, 0).Width != 0) return 15;
  return 0;
}

// In a process of its own: fontconfig reads its configuration once.
TEST(TextOverlayTest, CaptionFontThatCannotBeLoadedFallsBackToTheDefaultThenToNone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(CaptionWithBrokenFonts()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace glimmer
