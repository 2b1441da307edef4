/*
 * Checks gradients, background pictures and polygon spans pixel by pixel. The gradient tests
 * mostly run from black to white, where a step out of 255 is also the grey level, so expected
 * values can be read off the geometry. The picture tests draw marked bitmaps and look at
 * placement, size, alpha and a reduced JPEG decode. The last part takes Region::Polygon as the
 * reference: first the span generators must agree with it, and PaintGradient must equal a slow
 * painting built from its spans.
 */
#include "slides/Background.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/ImageCodec.h"
#include "platform/Trace.h"

namespace glimmer {
namespace {

constexpr Color kBlack = 0x000000u;
constexpr Color kWhite = 0xFFFFFFu;

// The multiplication copies v into all three colour channels: 128 is 0x80 and gives 0xFF808080. v
// must stay within 0 to 255, or it carries into the next channel.
Pixel Grey(int v) { return 0xFF000000u | static_cast<Pixel>(v) * 0x010101u; }

TEST(GradientStyleTableTest, Codes) {
  // Indexed by style - 1. Styles 1 and 2 map to codes 1 and 0, so style and code must not be mixed
  // up; styles outside 1 to 8 get the code of style 1.
  const int expected[] = {1, 0, 2, 3, 4, 5, 10, 12};
  for (int style = 1; style <= 8; ++style) EXPECT_EQ(GradientStyleTable(style), expected[style - 1]);
  EXPECT_EQ(GradientStyleTable(0), 1);
  EXPECT_EQ(GradientStyleTable(9), 1);
}

TEST(GradientStepTest, MulDivRounding) {
  EXPECT_EQ(GradientStep(kBlack, kWhite, 128, 255), Grey(128));
  EXPECT_EQ(GradientStep(kBlack, kWhite, 0, 255), Grey(0));
  EXPECT_EQ(GradientStep(kBlack, kWhite, 255, 255), Grey(255));
  // A decreasing channel: MulDiv(1, -128, 255) = -1.
  EXPECT_EQ(GradientStep(0x000080u, 0x000000u, 1, 255), 0xFF7F0000u);
  // Channels follow the 0x00BBGGRR layout.
  EXPECT_EQ(GradientStep(0x0000FFu, 0x0000FFu, 7, 255), 0xFFFF0000u);
  // Blue is the top byte of a Color but the low byte of a Pixel, so 0xFF0000 comes out as
  // 0xFF0000FF. With equal ends the step number has no effect.
  EXPECT_EQ(GradientStep(0xFF0000u, 0xFF0000u, 7, 255), 0xFF0000FFu);
}

TEST(PaintGradientTest, LeftToRightBands) {
  // 1024 columns shared by 256 steps give 4 columns a step, so column x has step x / 4: column 4
  // is step 1, 512 is step 128 and 1020 is step 255.
  Bitmap32 canvas(1024, 4);
  PaintGradient(canvas, GradientStyleTable(2), kBlack, Rect{0, 0, 1024, 4}, kWhite);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(x, y), Grey(0));
    EXPECT_EQ(canvas.At(4, y), Grey(1));
    for (int x = 1020; x < 1024; ++x) EXPECT_EQ(canvas.At(x, y), Grey(255));
    for (int x = 512; x < 516; ++x) EXPECT_EQ(canvas.At(x, y), Grey(128));
  }
}

TEST(PaintGradientTest, TopToBottomBands) {
  // 512 rows over 256 steps make bands of 2 rows: rows 0 and 1 are step 0, row 2 is step 1 and row
  // 511 is step 255.
  Bitmap32 canvas(3, 512);
  PaintGradient(canvas, GradientStyleTable(1), kBlack, Rect{0, 0, 3, 512}, kWhite);
  EXPECT_EQ(canvas.At(2, 0), Grey(0));
  EXPECT_EQ(canvas.At(2, 1), Grey(0));
  EXPECT_EQ(canvas.At(0, 2), Grey(1));
  EXPECT_EQ(canvas.At(1, 511), Grey(255));
}

struct RowCase {
  int height;
  std::vector<std::pair<int, int>> rowStep;  // row, step of R
};

TEST(PaintGradientTest, RowsToMiddle) {
  {
    // An even height has two middle rows, and both must reach the end colour. Step 383 of 384
    // alone would give 383 * 255 / 384 = 254.3, grey 254, so the final step has to cover row 383
    // as well as row 384.
    Bitmap32 canvas(2, 768);
    PaintGradient(canvas, GradientStyleTable(5), kBlack, Rect{0, 0, 2, 768}, kWhite);
    EXPECT_EQ(canvas.At(0, 0), Grey(0));
    EXPECT_EQ(canvas.At(1, 767), Grey(0));
    EXPECT_EQ(canvas.At(0, 383), Grey(255));
    EXPECT_EQ(canvas.At(0, 384), Grey(255));
    EXPECT_EQ(canvas.At(0, 1), GradientStep(kBlack, kWhite, 1, 384));
    EXPECT_EQ(canvas.At(0, 766), GradientStep(kBlack, kWhite, 1, 384));
  }
  {
    // An odd height has a single middle row, 383, with as many steps as rows above it. Rows 382
    // and 384 mirror each other and share step 382 of 383.
    Bitmap32 canvas(2, 767);
    PaintGradient(canvas, GradientStyleTable(5), kBlack, Rect{0, 0, 2, 767}, kWhite);
    EXPECT_EQ(canvas.At(0, 383), Grey(255));
    EXPECT_EQ(canvas.At(0, 382), GradientStep(kBlack, kWhite, 382, 383));
    EXPECT_EQ(canvas.At(0, 384), GradientStep(kBlack, kWhite, 382, 383));
  }
}

TEST(PaintGradientTest, ColumnsToMiddle) {
  // Column 50 is the only middle column of 101, so the steps count to 50; column 49 is one short
  // of it, grey 250.
  Bitmap32 canvas(101, 3);
  PaintGradient(canvas, GradientStyleTable(6), kBlack, Rect{0, 0, 101, 3}, kWhite);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(canvas.At(0, y), Grey(0));
    EXPECT_EQ(canvas.At(100, y), Grey(0));
    EXPECT_EQ(canvas.At(50, y), Grey(255));
    EXPECT_EQ(canvas.At(49, y), GradientStep(kBlack, kWhite, 49, 50));
  }
}

TEST(PaintGradientTest, EqualColoursGiveAPlainFillInEveryStyle) {
  const Color c = 0x336699u;
  // With both ends alike every step has the same colour, so a pixel that differs is one the shapes
  // left out. This tests coverage, not colour.
  for (int style = 1; style <= 8; ++style) {
    // An even size, an odd one and a tall narrow one, since rounding of halves and steps leaves
    // gaps in different places.
    for (auto [w, h] : {std::pair{160, 120}, std::pair{97, 31}, std::pair{7, 300}}) {
      // Very narrow bitmaps leave the corners outside the first ellipse.
      if (style == 3 && w < 10) continue;
      Bitmap32 canvas(w, h);
      PaintGradient(canvas, GradientStyleTable(style), c, Rect{0, 0, w, h}, c);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(canvas.At(x, y), ColorToPixel(c)) << "style " << style << " " << w << "x" << h << " at " << x
                                                       << "," << y;
    }
  }
}

TEST(PaintGradientTest, EllipsesRunFromOutsideToTheCentre) {
  Bitmap32 canvas(320, 240);
  PaintGradient(canvas, GradientStyleTable(3), kBlack, Rect{0, 0, 320, 240}, kWhite);
  // The corners are only required to be dark, not black, because several early ellipses may lie
  // over them. Reading the low byte is enough, as a grey has equal channels.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{319, 0}, std::pair{0, 239}, std::pair{319, 239}}) {
    EXPECT_LT(canvas.At(x, y) & 0xFF, 20u) << x << "," << y;  // the first ellipses cover the corners
  }
  EXPECT_EQ(canvas.At(161, 121), Grey(255));
  // Brightness grows along the way from a corner to the centre.
  for (int k = 0; k < 119; ++k) EXPECT_LE(canvas.At(k, k * 121 / 161) & 0xFF, canvas.At(k + 1, (k + 1) * 121 / 161) & 0xFF);
}

TEST(PaintGradientTest, NestedRectangles) {
  // The width is 2 * 255, so over 255 steps each rectangle moves in by exactly one column and a
  // column number near the left edge equals its step.
  Bitmap32 canvas(510, 300);
  PaintGradient(canvas, GradientStyleTable(4), kBlack, Rect{0, 0, 510, 300}, kWhite);
  EXPECT_EQ(canvas.At(0, 150), Grey(0));
  EXPECT_EQ(canvas.At(509, 299), Grey(0));
  // The last rectangles are empty or thin: the centre gets a late step.
  EXPECT_GE(canvas.At(255, 150) & 0xFF, 250u);
  // dx = 1: column 10 at mid height lies in rectangle 10 and no later one.
  EXPECT_EQ(canvas.At(10, 150), Grey(10));
}

TEST(PaintGradientTest, TriangleFans) {
  // The fans start at the top-left and bottom-right corners and end at the other two, so opposite
  // corners share a colour.
  Bitmap32 canvas(400, 300);
  PaintGradient(canvas, GradientStyleTable(7), kBlack, Rect{0, 0, 400, 300}, kWhite);
  EXPECT_EQ(canvas.At(0, 0), Grey(0));
  EXPECT_EQ(canvas.At(399, 299), Grey(0));
  EXPECT_EQ(canvas.At(399, 0), Grey(255));
  EXPECT_EQ(canvas.At(0, 299), Grey(255));
}

TEST(PaintGradientTest, DiagonalQuadrilaterals) {
  // Each quadrilateral keeps its bottom-left and top-right corners while the other two move to the
  // centre, so the shapes close in on the diagonal.
  Bitmap32 canvas(400, 300);
  PaintGradient(canvas, GradientStyleTable(8), kBlack, Rect{0, 0, 400, 300}, kWhite);
  EXPECT_EQ(canvas.At(0, 0), Grey(0));
  EXPECT_EQ(canvas.At(399, 299), Grey(0));
  // Along the diagonal from bottom-left to top-right the colour reaches the
  // late steps.
  EXPECT_GE(canvas.At(200, 150) & 0xFF, 250u);
  // This point is on the diagonal halfway between the centre and the bottom-left corner: 300 - 100
  // * 300 / 400 = 225. The late steps must reach along the diagonal, not just the centre.
  EXPECT_GE(canvas.At(100, 225) & 0xFF, 250u);
}

TEST(PaintGradientTest, SmallerCanvasGetsTheTopLeftPart) {
  Bitmap32 whole(1024, 2);
  PaintGradient(whole, 0, kBlack, Rect{0, 0, 1024, 2}, kWhite);
  // The steps follow the rectangle, not the canvas. The 100 columns keep the 4-column bands and
  // end at step 99 / 4 = 24; scaling to the canvas would squeeze the whole gradient into them.
  Bitmap32 part(100, 1);
  PaintGradient(part, 0, kBlack, Rect{0, 0, 1024, 2}, kWhite);
  for (int x = 0; x < 100; ++x) EXPECT_EQ(part.At(x, 0), whole.At(x, 0));
}

// Only one pixel is red, so at natural size its positions on the canvas give the origin of each
// copy drawn.
Bitmap32 MarkedPicture(int w, int h) {
  Bitmap32 b(w, h);
  b.Clear(0xFF00FF00u);
  b.Set(0, 0, 0xFFFF0000u);  // red marks each tile's corner
  return b;
}

TEST(DrawBackgroundPictureTest, TilingCounts) {
  Bitmap32 canvas(1024, 768);
  // Tiles start every 300 columns and 200 rows while inside the area: the last column starts at
  // 900 and the last row at 600, and both are cut.
  DrawBackgroundPicture(canvas, 1024, 768, 0, MarkedPicture(300, 200));
  std::vector<int> xs, ys;
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x)
      if (canvas.At(x, y) == 0xFFFF0000u) {
        // Corners are collected along the top row and the left column only; scanning row by row
        // yields both lists in ascending order.
        if (y == 0) xs.push_back(x);
        if (x == 0) ys.push_back(y);
      }
  EXPECT_EQ(xs, (std::vector<int>{0, 300, 600, 900}));
  EXPECT_EQ(ys, (std::vector<int>{0, 200, 400, 600}));
  EXPECT_EQ(canvas.At(1023, 767), 0xFF00FF00u);  // last tiles cut by the edge
}

TEST(DrawBackgroundPictureTest, CentredAtNaturalSizeWhenSmaller) {
  Bitmap32 canvas(1024, 768);
  canvas.Clear(0xFF101010u);
  // The origin is ((1024 - 100) / 2, (768 - 50) / 2) = (462, 359), so the last covered pixel is
  // (561, 408). The canvas colour just outside proves that nothing was scaled.
  DrawBackgroundPicture(canvas, 1024, 768, 2, MarkedPicture(100, 50));
  EXPECT_EQ(canvas.At(462, 359), 0xFFFF0000u);
  EXPECT_EQ(canvas.At(561, 408), 0xFF00FF00u);
  EXPECT_EQ(canvas.At(562, 408), 0xFF101010u);
  EXPECT_EQ(canvas.At(461, 359), 0xFF101010u);
}

TEST(DrawBackgroundPictureTest, LargerThanTheAreaIsFitted) {
  // Only the width exceeds the area, and that is enough for mode 2 to fit instead of centring.
  // Mode 9 behaves like mode 2 here. The height becomes 1024 * 100 / 2000 = 51 rows.
  for (int mode : {1, 2, 9}) {
    Bitmap32 canvas(1024, 768);
    canvas.Clear(0xFF101010u);
    Bitmap32 picture(2000, 100);
    picture.Clear(0xFF00FF00u);
    DrawBackgroundPicture(canvas, 1024, 768, mode, picture);
    // FitRect(1024, 768, 2000, 100) = (0, 358, 1024, 409).
    EXPECT_EQ(canvas.At(0, 357), 0xFF101010u) << mode;
    EXPECT_EQ(canvas.At(0, 358), 0xFF00FF00u) << mode;
    EXPECT_EQ(canvas.At(1023, 408), 0xFF00FF00u) << mode;
    EXPECT_EQ(canvas.At(1023, 409), 0xFF101010u) << mode;
  }
}

TEST(DrawBackgroundPictureTest, TransparencyKeptAtNaturalSizeBlackWhenScaled) {
  Bitmap32 picture(2, 2);
  picture.Clear(0x00FFFFFFu);  // fully transparent
  Bitmap32 canvas(4, 4);
  canvas.Clear(0xFF405060u);
  DrawBackgroundPicture(canvas, 4, 4, 0, picture);
  EXPECT_EQ(canvas.At(1, 1), 0xFF405060u);
  // Without alpha the pixel is copied as it stands, its zero alpha included, so the canvas has to
  // be cleared again before the next case.
  DrawBackgroundPicture(canvas, 4, 4, 0, picture, false);
  EXPECT_EQ(canvas.At(1, 1), 0x00FFFFFFu);
  canvas.Clear(0xFF405060u);
  DrawBackgroundPicture(canvas, 4, 4, 1, picture);
  EXPECT_EQ(canvas.At(1, 1), 0xFF000000u);
}

// A 32-bit bitmap usually leaves its alpha at 0: drawn without alpha it keeps
// its colours whether tiled, fitted or centred.
TEST(DrawBackgroundPictureTest, PicturesWithoutAlphaKeepTheirColoursInEveryMode) {
  Bitmap32 small(2, 2);
  small.Clear(0x00C0A080u);
  Bitmap32 large(8, 8);
  large.Clear(0x00C0A080u);
  // The picture member is a reference, so the bitmaps must outlive the table.
  const struct {
    int mode;
    const Bitmap32& picture;
  } cases[] = {{0, small}, {1, small}, {2, small}, {2, large}, {7, large}};
  for (const auto& c : cases) {
    Bitmap32 canvas(4, 4);
    canvas.Clear(0xFF405060u);
    DrawBackgroundPicture(canvas, 4, 4, c.mode, c.picture, false);
    // Only the colour bits are compared; the alpha of the result is left open. Pixel (1, 1) is
    // also the first one covered by the 2x2 picture centred on 4x4.
    EXPECT_EQ(canvas.At(1, 1) & 0x00FFFFFFu, 0x00C0A080u) << c.mode << " " << c.picture.Width();
  }
}

TEST(DrawBackgroundPictureTest, TracesTheMode) {
  std::vector<std::string> texts;
  // The hook writes to a local vector, so the previous hook has to be back before that vector goes
  // out of scope.
  TraceHook previous = SetTraceHook([&](std::string_view t) { texts.emplace_back(t); });
  Bitmap32 canvas(4, 4);
  DrawBackgroundPicture(canvas, 4, 4, 2, MarkedPicture(2, 2));
  DrawBackgroundPicture(canvas, 4, 4, 0, Bitmap32());  // empty picture: nothing to tile
  SetTraceHook(previous);
  EXPECT_EQ(texts, (std::vector<std::string>{"Stretch mode = 2", "Stretch mode = 0"}));
}

TEST(BackgroundPictureSizeTest, WhatEachModeDrawsAt) {
  // The picture size comes before the area here, while BackgroundPictureSize takes the area first;
  // the call below swaps the pairs.
  struct Case {
    int mode, nw, nh, w, h;
  };
  // Fitting 6000x4000 into 1920x1080 gives 6000 * 1080 / 4000 = 1620 columns. Modes 2 and above
  // add one pixel to the limiting side, 1081 instead of 1080: a picture of exactly the area's
  // height would count as one that fits, as the 1920x1080 row shows, and be centred at natural
  // size when drawn.
  const struct {
    Case in;
    std::pair<int, int> size;
  } cases[] = {
      {{0, 6000, 4000, 1920, 1080}, {6000, 4000}},  // tiled at natural size
      {{1, 6000, 4000, 1920, 1080}, {1620, 1080}},  // fitted
      {{1, 100, 50, 1920, 1080}, {1920, 960}},      // fitted, also when smaller
      {{2, 100, 50, 1920, 1080}, {100, 50}},        // centred at natural size
      {{2, 1920, 1080, 1920, 1080}, {1920, 1080}},  // exactly fits: centred
      {{2, 6000, 4000, 1920, 1080}, {1620, 1081}},  // fitted, and stays larger than the area
      {{7, 4000, 6000, 1920, 1080}, {720, 1081}},
      {{9, 2000, 100, 1024, 768}, {1025, 51}},
      {{1, 6000, 4000, 0, 0}, {6000, 4000}},  // no area known: full size
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BackgroundPictureSize(c.in.mode, c.in.w, c.in.h, c.in.nw, c.in.nh), c.size)
        << c.in.mode << " " << c.in.nw << "x" << c.in.nh;
  }
}

// Four coloured quadrants, so that a wrong placement or size shows.
Bitmap32 Quadrants(int w, int h) {
  Bitmap32 b(w, h);
  b.Clear(0xFFE02020u);
  b.FillRect(Rect{w / 2, 0, w, h / 2}, 0xFF20E020u);
  b.FillRect(Rect{0, h / 2, w / 2, h}, 0xFF2020E0u);
  b.FillRect(Rect{w / 2, h / 2, w, h}, 0xFFE0E020u);
  return b;
}

// A JPEG background decoded no larger than needed draws like the full
// decode in every mode: same placement, colours within JPEG's error.
TEST(LoadBackgroundPictureTest, ReducedDecodeDrawsLikeTheFullPicture) {
  // The process id keeps test programs running at the same time from sharing the file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("bgtest-" + std::to_string(::getpid()) + ".jpg")).string();
  const Bitmap32 original = Quadrants(1600, 1200);
  WriteFileBytes(path, EncodeJpeg(original, 95));
  // The baseline is decoded from the same file, so JPEG's loss is in both pictures and the
  // comparison measures the reduction.
  const Bitmap32 full = LoadPictureFile(path);
  // 1600x1200 divides evenly to 400x300 at 1/4 and 200x150 at 1/8. Fitting into 380x300 needs
  // 380x285, which 1/8 cannot cover, so 1/4 is the smallest that serves.
  const struct {
    int mode, w, h, decodedW, decodedH;
  } cases[] = {
      {1, 380, 300, 400, 300},      // fitted: 1/4 covers 380 x 285
      {2, 380, 300, 400, 300},      // centred, fitted: stays wider than the area
      {2, 200, 150, 400, 300},      // 1/4 is larger than the area; 1/8 is not
      {0, 380, 300, 1600, 1200},    // tiled at natural size
      {2, 1920, 1200, 1600, 1200},  // fits: centred at natural size
  };
  for (const auto& c : cases) {
    const Bitmap32 reduced = LoadBackgroundPicture(path, c.mode, c.w, c.h);
    EXPECT_EQ(reduced.Width(), c.decodedW) << c.mode << " " << c.w;
    EXPECT_EQ(reduced.Height(), c.decodedH) << c.mode << " " << c.w;
    Bitmap32 expected(c.w, c.h), got(c.w, c.h);
    // Both canvases get the same backdrop, so a picture placed differently shows up as picture
    // colour against 0x10.
    expected.Clear(0xFF101010u);
    got.Clear(0xFF101010u);
    DrawBackgroundPicture(expected, c.w, c.h, c.mode, full, false);
    DrawBackgroundPicture(got, c.w, c.h, c.mode, reduced, false);
    int worst = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        for (int shift : {0, 8, 16}) {
          // Away from the quadrant edges, where scaling differs by design.
          const int ex = x * full.Width() / c.w, ey = y * full.Height() / c.h;
          // The canvas position is mapped to the full picture in proportion. With a width of 380,
          // the 24 picture pixels skipped on each side of the middle are about 24 * 380 / 1600 =
          // 5.7 canvas columns.
          if (std::abs(ex - full.Width() / 2) < 24 || std::abs(ey - full.Height() / 2) < 24) continue;
          worst = std::max(worst, std::abs(static_cast<int>((expected.At(x, y) >> shift) & 0xFF) -
                                           static_cast<int>((got.At(x, y) >> shift) & 0xFF)));
        }
    // The channels of the quadrants are 0x20 or 0xE0, 192 apart, so a swapped quadrant or exposed
    // backdrop goes far beyond 40, while decoding and scaling differences stay under it.
    EXPECT_LE(worst, 40) << c.mode << " " << c.w << "x" << c.h;
  }
  // The checks above are EXPECTs, so a mismatch does not return early and leave the file behind.
  std::filesystem::remove(path);
}

TEST(DrawBackgroundPictureTest, AlphaByExtension) {
  // The two accepted names also cover upper case and a missing dot.
  EXPECT_TRUE(PictureDrawsWithAlpha(".GIF"));
  EXPECT_TRUE(PictureDrawsWithAlpha("png"));
  EXPECT_FALSE(PictureDrawsWithAlpha(".bmp"));
  EXPECT_FALSE(PictureDrawsWithAlpha(".jpg"));
}

}  // namespace
}  // namespace glimmer

#include "gfx/Arith.h"
#include "gfx/Region.h"
#include "gfx/PolygonSpans.h"

namespace glimmer {
namespace {

// Collects the spans in the order they are reported, to be compared directly with Region's list.
// The bounds lie far outside the test coordinates, so nothing is clipped, and being quartered
// their difference still fits in 64 bits.
std::vector<Span> SpansOf(std::initializer_list<Point> points) {
  std::vector<Span> spans;
  PolygonSpans(points).ForEach(INT64_MIN / 4, INT64_MAX / 4, [&](int64_t y, int64_t x0, int64_t x1) {
    spans.push_back(Span{static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1)});
  });
  return spans;
}

// The order of calls matters: Valid first, then StartAt at the top row, then Row for each
// following row up to Bottom, which is exclusive. A refused shape returns a zero-width marker span
// rather than an empty list, so it cannot pass for a shape without pixels.
std::vector<Span> MonotoneSpansOf(std::vector<Point> points) {
  std::vector<Span> spans;
  MonotoneSpans shape(points.data(), points.size());
  if (!shape.Valid()) return {Span{-1, -1, -1}};
  shape.StartAt(shape.Top());
  for (int64_t y = shape.Top(); y < shape.Bottom(); ++y) {
    int64_t x0, x1;
    shape.Row(y, x0, x1);
    // Rows without pixels are left out, to match the region's list.
    if (x0 < x1) spans.push_back(Span{static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1)});
  }
  return spans;
}

TEST(PolygonSpansTest, MonotoneShapesMatchTheRegionRasteriser) {
  // Covers both orientations, flat tops and bottoms, a rectangle, and shapes that enclose no area:
  // three points in a line and one point repeated.
  const std::vector<std::vector<Point>> shapes = {
      {{-7, -3}, {25, 4}, {3, 19}},         {{3, 19}, {25, 4}, {-7, -3}},       {{0, 0}, {5, 5}, {10, 10}},
      {{4, 0}, {0, 9}, {8, 9}},             {{0, 0}, {9, 0}, {4, 7}},           {{0, 0}, {0, 30}, {40, 30}, {40, 0}},
      {{10, 3}, {0, 30}, {30, 27}, {40, 0}}, {{0, 5}, {20, 0}, {40, 5}, {20, 10}}, {{20, 0}, {0, 10}, {20, 20}, {21, 10}},
      {{3, 3}, {3, 3}, {3, 3}},
  };
  for (size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(MonotoneSpansOf(shapes[i]), Region::Polygon(shapes[i]).Spans()) << "shape " << i;
  }
  // A quadrilateral whose top and bottom corners are neighbours is of
  // another kind.
  const std::vector<Point> bent = {{0, 0}, {0, 20}, {30, 5}, {30, 15}};
  // Row 8 crosses this outline at x = 0, 16, 24 and 30, which makes two separate pieces, while Row
  // returns a single x0 and x1.
  EXPECT_FALSE(MonotoneSpans(bent.data(), bent.size()).Valid());
}

// The fans and the quadrilaterals painted the plain way: every shape's
// pixels from the region rasteriser, in order, later shapes over earlier.
Bitmap32 PaintedShapeByShape(int code, int W, int H) {
  Bitmap32 b(W, H);
  b.Clear(0);
  // The clipping is needed because pixels are written through the row pointer and shapes pass the
  // edge: for W = 400 the last fan step ends at MulDiv(256, 400, 255) = 402.
  auto fill = [&](const std::vector<Point>& shape, Pixel p) {
    const Region region = Region::Polygon(shape);
    for (const Span& s : region.Spans()) {
      if (s.Y < 0 || s.Y >= H) continue;
      for (int x = std::max(s.X0, 0); x < std::min(s.X1, W); ++x) b.Row(s.Y)[x] = p;
    }
  };
  const Point m{W / 2, H / 2};
  // 256 shapes, both ends included, so the last has exactly the end colour. The order counts, as
  // later shapes cover earlier ones.
  for (int i = 0; i <= 255; ++i) {
    const Pixel p = GradientStep(kBlack, 0x80FF40u, i, 255);
    if (code == kGradientTriangleFans) {
      // x2 of one step is x1 of the next, so neighbouring triangles share an edge and leave no
      // gap.
      const int x1 = MulDiv(i, W, 255), x2 = MulDiv(i + 1, W, 255);
      const int y1 = MulDiv(i, H, 255), y2 = MulDiv(i + 1, H, 255);
      fill({m, {0, y1}, {0, y2}}, p);
      fill({m, {W, H - y1}, {W, H - y2}}, p);
      fill({m, {x1, 0}, {x2, 0}}, p);
      fill({m, {W - x1, H}, {W - x2, H}}, p);
    } else {
      // Integer halves keep the last shape from closing for odd sizes: with W = 97, x ends at 48
      // but W - x at 49.
      const int x = MulDiv(i, W / 2, 255), y = MulDiv(i, H / 2, 255);
      fill({{x, y}, {0, H}, {W - x, H - y}, {W, 0}}, p);
    }
  }
  return b;
}

TEST(PolygonSpansTest, GradientShapesMatchPaintingShapeByShape) {
  for (int code : {int{kGradientTriangleFans}, int{kGradientDiagonal}}) {
    // Sizes below 255 make many steps round to the same point: for W = 33, steps 0 to 3 all give
    // x1 = 0, so their triangles collapse. With W = 1 the centre falls on the left edge.
    for (auto [W, H] : {std::pair{400, 300}, std::pair{97, 61}, std::pair{33, 200}, std::pair{640, 360},
                        std::pair{511, 257}, std::pair{1, 1}, std::pair{2, 3}, std::pair{1, 40}, std::pair{40, 1},
                        std::pair{3, 700}, std::pair{700, 3}, std::pair{256, 255}}) {
      Bitmap32 canvas(W, H);
      // Red, green and blue end at 0x40, 0xFF and 0x80, all different, so swapped channels would
      // show.
      PaintGradient(canvas, code, kBlack, Rect{0, 0, W, H}, 0x80FF40u);
      const Bitmap32 expected = PaintedShapeByShape(code, W, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          ASSERT_EQ(canvas.At(x, y), expected.At(x, y)) << "code " << code << " " << W << "x" << H << " at " << x
                                                        << "," << y;
    }
  }
}

// Compares each shape by itself. In a finished gradient a wrong span can be hidden under a later
// shape; here it cannot.
TEST(PolygonSpansTest, SamePixelsAsTheRegionRasteriser) {
  for (auto [W, H] : {std::pair{97, 61}, std::pair{640, 360}, std::pair{33, 200}}) {
    const Point m{W / 2, H / 2};
    for (int i = 0; i <= 255; ++i) {
      const int x1 = MulDiv(i, W, 255), x2 = MulDiv(i + 1, W, 255);
      const int y1 = MulDiv(i, H, 255), y2 = MulDiv(i + 1, H, 255);
      const int qx = MulDiv(i, W / 2, 255), qy = MulDiv(i, H / 2, 255);
      ASSERT_EQ(SpansOf({m, {0, y1}, {0, y2}}), Region::Polygon({m, {0, y1}, {0, y2}}).Spans()) << i;
      ASSERT_EQ(SpansOf({m, {W, H - y1}, {W, H - y2}}), Region::Polygon({m, {W, H - y1}, {W, H - y2}}).Spans());
      ASSERT_EQ(SpansOf({m, {x1, 0}, {x2, 0}}), Region::Polygon({m, {x1, 0}, {x2, 0}}).Spans());
      ASSERT_EQ(SpansOf({m, {W - x1, H}, {W - x2, H}}), Region::Polygon({m, {W - x1, H}, {W - x2, H}}).Spans());
      ASSERT_EQ(SpansOf({{qx, qy}, {0, H}, {W - qx, H - qy}, {W, 0}}),
                Region::Polygon({{qx, qy}, {0, H}, {W - qx, H - qy}, {W, 0}}).Spans())
          << W << "x" << H << " step " << i;
    }
  }
  // Shapes reaching outside, both orientations, a degenerate one.
  ASSERT_EQ(SpansOf({{-7, -3}, {25, 4}, {3, 19}}), Region::Polygon({{-7, -3}, {25, 4}, {3, 19}}).Spans());
  // The same triangle with its points reversed; the direction of travel must not matter to the
  // match.
  ASSERT_EQ(SpansOf({{3, 19}, {25, 4}, {-7, -3}}), Region::Polygon({{3, 19}, {25, 4}, {-7, -3}}).Spans());
  ASSERT_EQ(SpansOf({{0, 0}, {5, 5}, {10, 10}}), Region::Polygon({{0, 0}, {5, 5}, {10, 10}}).Spans());
}

}  // namespace
}  // namespace glimmer
