/*
 * Pins down where a picture or movie panel lands on the screen and how a picture is blended into a
 * frame. Expected rectangles are exact to the pixel, so a change in rounding shows up at once.
 * ScriptedRandom hands out prepared values and records the bound of each request, which lets the
 * random modes be checked for the range and order of their draws as well as for the result. The
 * ComposePicture tests then cover clipping, mask opacity and mask scaling on small bitmaps.
 */
#include "slides/Fitting.h"

#include <gtest/gtest.h>

#include "ScriptedRandom.h"
#include "gfx/PixelMath.h"
#include "gfx/Resample.h"

namespace glimmer {
namespace {

using test::ScriptedRandom;

// The expected Rect holds edges (left, top, right, bottom), not a size: {0, 37, 100, 62} is 100
// wide and 25 high.
struct FitCase {
  int boxW, boxH, picW, picH;
  Rect expected;
};

// The side that limits the picture fills the box; the other is scaled, rounded half to even and
// centred, with a half pixel of offset dropped. For 200 x 50 in 100 x 100 the height is 25 and the
// top 75 / 2 = 37. A picture with a zero side gets the whole box.
TEST(FitRectTest, Table) {
  const FitCase cases[] = {
      {1024, 768, 1000, 500, {0, 128, 1024, 640}},
      {1024, 768, 300, 1000, {397, 0, 627, 768}},  // 300*768/1000 = 230.4 -> 230
      {1024, 768, 0, 500, {0, 0, 1024, 768}},
      {1024, 768, 500, 0, {0, 0, 1024, 768}},
      {0, 768, 500, 500, {0, 0, 0, 768}},
      {1024, 0, 500, 500, {0, 0, 1024, 0}},
      {1024, 768, 1024, 768, {0, 0, 1024, 768}},   // equal aspect: width limits
      {1024, 768, 2048, 1536, {0, 0, 1024, 768}},
      {100, 100, 200, 50, {0, 37, 100, 62}},       // height 25
      {100, 100, 8, 3, {0, 31, 100, 69}},          // 3*100/8 = 37.5 -> 38 (even)
      {100, 100, 8, 5, {0, 19, 100, 81}},          // 62.5 -> 62 (even)
      {10, 10, 4, 6, {1, 0, 8, 10}},               // width Round(6.67) = 7
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitRect(c.boxW, c.boxH, c.picW, c.picH), c.expected)
        << c.boxW << "x" << c.boxH << " pic " << c.picW << "x" << c.picH;
  }
}

struct TargetCase {
  int mode, W, H, w, h;
  Rect expected;
};

// Mode 0 fits, 1 stretches over the whole screen and 2 centres at the picture's own size, even
// when that gives negative offsets: (1024 - 2000) / 2 = -488. Mode 4 acts as 2 while both sides
// fit and as 0 once either is too large.
TEST(PictureTargetRectTest, DeterministicModes) {
  const TargetCase cases[] = {
      {0, 1024, 768, 1000, 500, {0, 128, 1024, 640}},
      {0, 1024, 768, 300, 1000, {397, 0, 627, 768}},
      {0, 1024, 768, 1024, 768, {0, 0, 1024, 768}},  // tie: width limits
      {0, 1024, 768, 999, 500, {0, 128, 1024, 640}},  // q = 512 (512.5 truncated)
      {0, 1024, 768, 1000, 501, {0, 128, 1024, 640}},  // q = 513 -> even 512
      {1, 1024, 768, 50, 60, {0, 0, 1024, 768}},
      {2, 1024, 768, 100, 50, {462, 359, 562, 409}},
      {2, 1024, 768, 2000, 1000, {-488, -116, 1512, 884}},
      {4, 1024, 768, 2000, 1000, {0, 128, 1024, 640}},
      {4, 1024, 768, 100, 50, {462, 359, 562, 409}},
      {4, 1024, 768, 100, 800, {464, 0, 560, 768}},  // too high only
  };
  for (const auto& c : cases) {
    ScriptedRandom random;
    EXPECT_EQ(PictureTargetRect(c.mode, c.W, c.H, c.w, c.h, random), c.expected) << "mode " << c.mode;
    // These modes must not draw at all; a stray request would shift the values that later callers
    // get.
    EXPECT_TRUE(random.requests.empty());
  }
}

TEST(PictureTargetRectTest, Mode0WidthOrHeightIsEven) {
  ScriptedRandom random;
  Rect r = PictureTargetRect(0, 1024, 768, 300, 1001, random);  // q = 230
  EXPECT_EQ(r.Width() % 2, 0);
  // 1000 * 101 / 333 = 303.3 is cut to 303 and lowered to the even 302, so the picture runs from
  // (700 - 302) / 2 = 199 to 501.
  r = PictureTargetRect(0, 1000, 700, 333, 101, random);  // q = 303 -> 302 high
  EXPECT_EQ(r, (Rect{0, 199, 1000, 501}));
}

TEST(PictureTargetRectTest, RandomModesDrawXThenY) {
  ScriptedRandom random({17, 5});
  EXPECT_EQ(PictureTargetRect(3, 1024, 768, 1000, 500, random), (Rect{17, 5, 1017, 505}));
  // The bounds are the free space, 1024 - 1000 and 768 - 500. The horizontal draw comes first;
  // swapped, the picture would land at (5, 17).
  EXPECT_EQ(random.requests, (std::vector<int>{24, 268}));

  ScriptedRandom same({17, 5});
  EXPECT_EQ(PictureTargetRect(5, 1024, 768, 1000, 500, same), (Rect{17, 5, 1017, 505}));
  EXPECT_EQ(same.requests, (std::vector<int>{24, 268}));
}

TEST(PictureTargetRectTest, Mode3LargerPictureGetsNegativeOffset) {
  ScriptedRandom random({100, 7});
  // dx = -976 -> sx = -1; dy = 268 -> sy = 1.
  EXPECT_EQ(PictureTargetRect(3, 1024, 768, 2000, 500, random), (Rect{-100, 7, 1900, 507}));
  // The bound is the size of the difference, 2000 - 1024 = 976; its sign is applied to the drawn
  // value afterwards, so 100 becomes a left edge of -100.
  EXPECT_EQ(random.requests, (std::vector<int>{976, 268}));
}

TEST(PictureTargetRectTest, Mode3ExactFitIsOrigin) {
  ScriptedRandom random({9, 9});
  EXPECT_EQ(PictureTargetRect(3, 1024, 768, 1024, 768, random), (Rect{0, 0, 1024, 768}));
  // With no free space both draws are still requested, with bound 0, and the scripted 9s must not
  // move the picture.
  EXPECT_EQ(random.requests, (std::vector<int>{0, 0}));
}

TEST(PictureTargetRectTest, Mode5TooBigAndOtherValuesShiftTheFit) {
  for (int mode : {5, 7, -1, 100}) {
    // Fit of 2000 x 1000 is (0, 128, 1024, 640): only the top is free.
    ScriptedRandom random({200});
    EXPECT_EQ(PictureTargetRect(mode, 1024, 768, 2000, 1000, random), (Rect{0, 200, 1024, 712})) << mode;
    // Only the free direction is drawn here, unlike mode 3, which also asks with bound 0. The
    // bound is the whole free height, 768 - 512 = 256, not the centred offset of 128.
    EXPECT_EQ(random.requests, (std::vector<int>{256})) << mode;
  }
  // Tall picture: fit (397, 0, 627, 768), only the left is free.
  ScriptedRandom random({3});
  EXPECT_EQ(PictureTargetRect(7, 1024, 768, 300, 1000, random), (Rect{3, 0, 233, 768}));
  EXPECT_EQ(random.requests, (std::vector<int>{794}));
  // A value outside 0..5 also fits a small picture.
  ScriptedRandom small({0});
  EXPECT_EQ(PictureTargetRect(6, 1024, 768, 100, 50, small), (Rect{0, 0, 1024, 512}));
}

TEST(PlaceMoviePanelTest, FixedModes) {
  ScriptedRandom random;
  const Rect movie{0, 0, 400, 300};
  EXPECT_EQ(PlaceMoviePanel(2, movie, 1024, 768, random), (PanelPlacement{312, 234, 401, 301}));
  EXPECT_EQ(PlaceMoviePanel(4, movie, 1024, 768, random), (PanelPlacement{312, 234, 401, 301}));
  EXPECT_EQ(PlaceMoviePanel(1, movie, 1024, 768, random), (PanelPlacement{0, 0, 1024, 768}));
  // FitRect(1024, 768, 401, 301): 401/301 = 1.3322 < 1.3333 -> height 768,
  // width Round(401*768/301) = Round(1023.14) = 1023.
  EXPECT_EQ(PlaceMoviePanel(0, movie, 1024, 768, random), (PanelPlacement{0, 0, 1024, 769}));
  // Larger than the screen in modes 2 and 4: as mode 0.
  const Rect big{0, 0, 2000, 1000};
  EXPECT_EQ(PlaceMoviePanel(2, big, 1024, 768, random), PlaceMoviePanel(0, big, 1024, 768, random));
  // The fit is 1024 x 512 from top 128; the extra pixel each way then makes the panel 1025 x 513.
  EXPECT_EQ(PlaceMoviePanel(0, big, 1024, 768, random), (PanelPlacement{0, 128, 1025, 513}));
  EXPECT_TRUE(random.requests.empty());
}

TEST(PlaceMoviePanelTest, RandomModesDrawTopThenLeftWhenFitting) {
  ScriptedRandom random({11, 22});
  // The first value, 11, becomes the top and the second, 22, the left: the reverse of the order
  // PictureTargetRect uses.
  EXPECT_EQ(PlaceMoviePanel(3, Rect{0, 0, 400, 300}, 1024, 768, random), (PanelPlacement{22, 11, 401, 301}));
  EXPECT_EQ(random.requests, (std::vector<int>{768 - 301, 1024 - 401}));
}

TEST(PlaceMoviePanelTest, RandomModesDrawLeftThenTopWhenTooBig) {
  ScriptedRandom random({50});
  // FitRect(1024, 768, 2000, 1000) = (0, 128, 1024, 640).
  EXPECT_EQ(PlaceMoviePanel(5, Rect{0, 0, 2000, 1000}, 1024, 768, random), (PanelPlacement{0, 50, 1024, 512}));
  // Here left is asked for first, with bound 0 because the fit fills the width, and the 50 must
  // end up as the top. The size stays 1024 x 512, without the extra pixel of mode 0.
  EXPECT_EQ(random.requests, (std::vector<int>{0, 256}));
}

TEST(PlaceMoviePanelTest, ScreenSizedMovieInRandomModeSitsAtOrigin) {
  ScriptedRandom random({5, 5});
  // The panel is a pixel larger than the screen each way, so no room is left and the scripted 5s
  // must not show in the position.
  EXPECT_EQ(PlaceMoviePanel(3, Rect{0, 0, 1024, 768}, 1024, 768, random), (PanelPlacement{0, 0, 1025, 769}));
}

// A single-colour picture keeps its colour when scaled, so tests can expect exact pixels at sizes
// other than the picture's own.
Bitmap32 Filled(int w, int h, Pixel p) {
  Bitmap32 b(w, h);
  b.Clear(p);
  return b;
}

TEST(ComposePictureTest, WithoutMaskRectIsOpaqueAndOutsideKeepsBackground) {
  Bitmap32 frame = Filled(40, 30, 0xFF102030u);
  Bitmap32 picture = Filled(8, 8, 0x00C08040u);  // alpha 0 is ignored
  ComposePicture(picture, frame, Rect{10, 5, 30, 25}, nullptr);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Right and bottom edges are exclusive: column 29 is drawn, column 30 is not.
      bool inside = x >= 10 && x < 30 && y >= 5 && y < 25;
      ASSERT_EQ(frame.At(x, y), inside ? 0xFFC08040u : 0xFF102030u) << x << "," << y;
    }
  }
}

TEST(ComposePictureTest, RectOutsideTheFrameIsClipped) {
  Bitmap32 frame = Filled(10, 10, 0xFF000000u);
  Bitmap32 picture = Filled(4, 4, 0xFFFFFFFFu);
  ComposePicture(picture, frame, Rect{-5, -5, 5, 5}, nullptr);
  EXPECT_EQ(frame.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(frame.At(4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(frame.At(5, 5), 0xFF000000u);
  ComposePicture(picture, frame, Rect{20, 20, 30, 30}, nullptr);  // nothing visible
  EXPECT_EQ(frame.At(9, 9), 0xFF000000u);
}

TEST(ComposePictureTest, MaskBlueBecomesOpacity) {
  Bitmap32 frame = Filled(4, 1, 0xFF000000u);
  Bitmap32 picture = Filled(4, 1, 0xFFFFFFFFu);
  Bitmap32 mask(4, 1);
  mask.Set(0, 0, 0xFFFFFFFFu);  // white: picture
  mask.Set(1, 0, 0xFF000000u);  // black: background
  mask.Set(2, 0, 0xFF000080u);  // blue 128: half
  mask.Set(3, 0, 0xFFFF0000u);  // pure red: hidden
  ComposePicture(picture, frame, Rect{0, 0, 4, 1}, &mask);
  EXPECT_EQ(frame.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(frame.At(1, 0), 0xFF000000u);
  // White over black makes the result equal to the opacity, so blue 128 reads back as 0x80.
  EXPECT_EQ(frame.At(2, 0), 0xFF808080u);
  EXPECT_EQ(frame.At(3, 0), 0xFF000000u);
}

TEST(ComposePictureTest, MaskAlphaBlendsOverBlack) {
  Bitmap32 frame = Filled(1, 1, 0xFF000000u);
  Bitmap32 picture = Filled(1, 1, 0xFFFFFFFFu);
  Bitmap32 transparentMask = Filled(1, 1, 0x00FFFFFFu);  // 32-bit BMP mask with alpha 0
  ComposePicture(picture, frame, Rect{0, 0, 1, 1}, &transparentMask);
  EXPECT_EQ(frame.At(0, 0), 0xFF000000u);
  Bitmap32 halfMask = Filled(1, 1, 0x80FFFFFFu);
  // Relies on the frame still being black, which holds because the first mask hid the picture
  // completely.
  ComposePicture(picture, frame, Rect{0, 0, 1, 1}, &halfMask);
  EXPECT_EQ(frame.At(0, 0), 0xFF808080u);
}

TEST(ComposePictureTest, EmptyMaskHidesThePicture) {
  Bitmap32 frame = Filled(5, 5, 0xFF123456u);
  Bitmap32 picture = Filled(5, 5, 0xFFFFFFFFu);
  // An empty mask is not the same as no mask: nullptr draws the picture opaque, a bitmap without
  // pixels hides it.
  Bitmap32 empty;
  ComposePicture(picture, frame, Rect{0, 0, 5, 5}, &empty);
  EXPECT_EQ(frame, Filled(5, 5, 0xFF123456u));
}

TEST(ComposePictureTest, MaskIsScaledToThePicturesRectangle) {
  // A 2x1 mask, left white, right black, over a 20-wide rectangle: the left
  // part shows the picture, the right part the background.
  Bitmap32 frame = Filled(40, 10, 0xFF000000u);
  Bitmap32 picture = Filled(3, 3, 0xFFFFFFFFu);
  // Each mask pixel spans ten columns, so the white one has its middle at 15 and column 14 is
  // still fully white.
  Bitmap32 mask(2, 1);
  mask.Set(0, 0, 0xFFFFFFFFu);
  mask.Set(1, 0, 0xFF000000u);
  ComposePicture(picture, frame, Rect{10, 0, 30, 10}, &mask);
  EXPECT_EQ(frame.At(9, 5), 0xFF000000u);
  EXPECT_EQ(frame.At(10, 5), 0xFFFFFFFFu);
  EXPECT_EQ(frame.At(14, 5), 0xFFFFFFFFu);
  EXPECT_EQ(frame.At(29, 5), 0xFF000000u);
  // Between the two mask pixels the opacity falls off monotonically.
  for (int x = 10; x < 29; ++x) EXPECT_GE(frame.At(x, 5) & 0xFF, frame.At(x + 1, 5) & 0xFF);
}

TEST(ComposePictureTest, MaskBlendsEveryPixelByTheSameRule) {
  // Unscaled, so each frame pixel becomes BlendColour(frame, picture,
  // blue x alpha / 255) of the mask pixel at the same place, with the frame's
  // own alpha kept; widths around the blocks of four the rows go in.
  for (int w : {1, 3, 4, 5, 8, 37}) {
    Bitmap32 frame(w, 3), picture(w, 3), mask(w, 3);
    uint32_t seed = 12345u + static_cast<uint32_t>(w);
    // A fixed generator seeded from the width makes failures repeatable. Folding the high half
    // into the low one matters because the low bits of such a generator repeat after short
    // periods.
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return seed ^ (seed >> 16);
    };
    const Pixel extremes[] = {0x00000000u, 0xFFFFFFFFu, 0xFF0000FFu, 0x000000FFu, 0xFFFFFF00u};
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < w; ++x) {
        frame.Set(x, y, next());
        picture.Set(x, y, next() | 0xFF000000u);
        // The sums 0, 7, 14, 21 and 28 pick entries 0, 2, 4, 1 and 3, so the 37-wide round meets
        // all five extremes, with opacities of 0 and 255.
        mask.Set(x, y, (x + y) % 7 == 0 ? extremes[(x + y) % 5] : next());
      }
    }
    // ComposePicture writes into the frame, so the old background must be saved for the expected
    // blend.
    const Bitmap32 before = frame;
    ComposePicture(picture, frame, Rect{0, 0, w, 3}, &mask);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < w; ++x) {
        const Pixel m = mask.At(x, y);
        const Pixel expected = BlendColour(before.At(x, y), picture.At(x, y), MulDiv255(m & 0xFFu, m >> 24));
        ASSERT_EQ(frame.At(x, y), expected) << w << " wide, at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace glimmer
