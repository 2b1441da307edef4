/*
 * Works out where a picture or movie panel goes on the screen and draws the picture there.
 * PictureTargetRect picks by mode between stretching, fitting, centring and random offsets, and
 * PictureTargetSize runs the same code with fixed draws to learn the size alone. ComposePicture
 * takes a target rectangle and scales the picture into the frame, through a mask if one is given.
 * PlacementDraws repeats the mode choice of PictureTargetRect, so a new mode has to be considered
 * in both.
 */
#include "slides/Fitting.h"

#include <cstdlib>
#include <new>
#include <vector>


#include "gfx/Arith.h"
#include "gfx/PixelMath.h"
#include "gfx/PixelRows.h"
#include "gfx/Resample.h"

namespace glimmer {

Rect FitRect(int boxW, int boxH, int picW, int picH) {
  if (boxW == 0 || boxH == 0 || picW == 0 || picH == 0) return Rect{0, 0, boxW, boxH};
  int width, height;
  // Extended precision orders distinct ratios of 32-bit integers correctly and
  // keeps exact ties as ties.
  if (static_cast<long double>(picW) / picH >= static_cast<long double>(boxW) / boxH) {
    width = boxW;
    // The product is taken in 64 bits because two int sides can overflow 32. A 4000x3000 picture
    // in a 1920x1080 box takes the other branch: height 1080, width 1440, left 240.
    height = Round(static_cast<long double>(int64_t{picH} * boxW) / picW);
  } else {
    height = boxH;
    width = Round(static_cast<long double>(int64_t{picW} * boxH) / picH);
  }
  const int left = (boxW - width) / 2;
  const int top = (boxH - height) / 2;
  return Rect{left, top, left + width, top + height};
}

namespace {

// The draw takes the sign of the slack, so an oversized picture slides left or up instead of right
// or down. With W 1000 and w 1400, a draw of 150 gives x -150 and leaves 250 columns hidden on the
// right.
Rect RandomOffsetRect(int W, int H, int w, int h, Random& random) {
  const int dx = W - w;
  const int dy = H - h;
  const int sx = dx > 0 ? 1 : -1;
  const int sy = dy > 0 ? 1 : -1;
  const int x = random.Next(std::abs(dx)) * sx;
  const int y = random.Next(std::abs(dy)) * sy;
  return Rect{x, y, x + w, y + h};
}

Rect RandomShiftedFit(int W, int H, int w, int h, Random& random) {
  Rect r = FitRect(W, H, w, h);
  // Subtracting Left again makes the draw itself the new left edge: Left 240 and a draw of 100
  // shift by -140, to 100. FitRect fills one axis completely, so at most one of these two draws
  // happens.
  if (r.Left > 0) r = Offset(r, random.Next(2 * r.Left) - r.Left, 0);
  if (r.Top > 0) r = Offset(r, 0, random.Next(2 * r.Top) - r.Top);
  return r;
}

Rect Centred(int W, int H, int w, int h) {
  const int left = (W - w) / 2;
  const int top = (H - h) / 2;
  return Rect{left, top, left + w, top + h};
}

}  // namespace

Rect PictureTargetRect(int mode, int W, int H, int w, int h, Random& random) {
  switch (mode) {
    case kFitStretch:
      return Rect{0, 0, W, H};
    case kFitResize: {
      if (w <= 0 || h <= 0) return Rect{0, 0, W, H};  // no aspect to keep
      if (static_cast<long double>(W) / w > static_cast<long double>(H) / h) {
        // Halving q on each side of the middle keeps the rectangle symmetric but drops an odd
        // pixel: q 683 with W 1920 gives 619 to 1301, which is 682 wide.
        const int q = static_cast<int>(int64_t{w} * H / h);
        return Rect{W / 2 - q / 2, 0, W / 2 + q / 2, H};
      }
      const int q = static_cast<int>(int64_t{h} * W / w);
      return Rect{0, H / 2 - q / 2, W, H / 2 + q / 2};
    }
    case kFitNone:
      return Centred(W, H, w, h);
    case kFitResizeBig:
      if (h > H || w > W) return FitRect(W, H, w, h);
      return Centred(W, H, w, h);
    case kFitNoneRandom:
      return RandomOffsetRect(W, H, w, h, random);
    case kFitResizeBigRandom:
      if (W >= w && H >= h) return RandomOffsetRect(W, H, w, h, random);
      return RandomShiftedFit(W, H, w, h, random);
    default:
      return RandomShiftedFit(W, H, w, h, random);
  }
}

bool PlacementDraws(int mode) {
  // Written as exclusions because PictureTargetRect sends unknown modes to a random placement too.
  return mode != kFitResize && mode != kFitStretch && mode != kFitNone && mode != kFitResizeBig;
}

PanelPlacement PlaceMoviePanel(int mode, const Rect& movieRect, int SW, int SH, Random& random) {
  const int mw = movieRect.Right - movieRect.Left;
  const int mh = movieRect.Bottom - movieRect.Top;
  PanelPlacement p;
  // Both extents grow by one before the fit and the panel by one after it: extents of 639x479 on a
  // 1280x960 screen fit as 640x480 and give a 1281x961 panel at 0, 0.
  auto fitted = [&] {
    Rect r = FitRect(SW, SH, mw + 1, mh + 1);
    p.Left = r.Left;
    p.Width = r.Right - r.Left + 1;
    p.Top = r.Top;
    p.Height = r.Bottom - r.Top + 1;
  };
  switch (mode) {
    case kFitStretch:
      p = PanelPlacement{0, 0, SW, SH};
      break;
    case kFitResize:
      fitted();
      break;
    case kFitNone:
    case kFitResizeBig:
      if (SW >= mw && SH >= mh) {
        p.Width = movieRect.Right + 1;
        p.Height = movieRect.Bottom + 1;
        p.Top = SH / 2 - p.Height / 2;
        p.Left = SW / 2 - p.Width / 2;
      } else {
        fitted();
      }
      break;
    default:
      // A movie as large as the screen leaves a negative range: Random gives
      // 0 there, so the panel sits at the top-left corner.
      if (SW >= mw && SH >= mh) {
        p.Width = movieRect.Right + 1;
        p.Height = movieRect.Bottom + 1;
        // Top is drawn before Left here, but after it in the scaled branch; swapping them would
        // change the position that a given sequence of draws leads to.
        p.Top = random.Next(SH - p.Height);
        p.Left = random.Next(SW - p.Width);
      } else {
        Rect r = FitRect(SW, SH, mw, mh);
        p.Width = r.Right - r.Left;
        p.Left = random.Next(SW - p.Width);
        p.Height = r.Bottom - r.Top;
        p.Top = random.Next(SH - p.Height);
      }
      break;
  }
  return p;
}

namespace {

void ComposeThroughMask(const Bitmap32& picture, Bitmap32& frame, const Rect& rect, const Bitmap32& mask) {
  if (mask.Empty()) return;  // black mask buffer: nothing of the picture shows
  LinearScaler pictureScaler(picture, rect, frame.BoundsRect());
  const Rect& v = pictureScaler.Visible();
  if (v.IsEmpty()) return;
  std::vector<Pixel> pictureRow(v.Width());
  std::vector<Pixel> maskRow(v.Width());
  // The mask normally goes through the linear filter; should that fail, a
  // plain stretching copy stands in.
  Bitmap32 stretchedMask;
  bool plainMask = false;
  LinearScaler* maskScaler = nullptr;
  // Gives the scaler storage that outlives the try block. Only one element is ever added, so
  // maskScaler stays valid through the row loop.
  std::vector<LinearScaler> holder;
  try {
    holder.emplace_back(mask, rect, frame.BoundsRect());
    maskScaler = &holder.back();
  } catch (const std::bad_alloc&) {
    // Holds just the visible part, hence the shifted rectangle here and the row index y - v.Top
    // below. If this allocation fails as well, the exception reaches ComposePicture.
    stretchedMask.SetSize(v.Width(), v.Height());
    stretchedMask.Clear(kAlphaMask);
    StretchCopy(stretchedMask, Offset(rect, -v.Left, -v.Top), mask, mask.BoundsRect());
    plainMask = true;
  }
  for (int y = v.Top; y < v.Bottom; ++y) {
    pictureScaler.ScaleRow(y, pictureRow.data());
    const Pixel* m;
    if (plainMask) {
      m = stretchedMask.Row(y - v.Top);
    } else {
      maskScaler->ScaleRow(y, maskRow.data());
      m = maskRow.data();
    }
    // By the mask's blue byte, taken over opaque black by its alpha.
    BlendThroughMaskRow(frame.Row(y) + v.Left, pictureRow.data(), m, static_cast<size_t>(v.Width()), !plainMask);
  }
}

}  // namespace

std::pair<int, int> PictureTargetSize(int mode, int frameW, int frameH, int picW, int picH) {
  class NoDraws final : public Random {
   public:
    int Next(int) override { return 0; }
    double NextReal() override { return 0; }
    void Reseed() override {}
  } none;
  const Rect r = PictureTargetRect(mode, frameW, frameH, picW, picH, none);
  return {r.Width(), r.Height()};
}

void ComposePicture(const Bitmap32& picture, Bitmap32& frame, const Rect& rect, const Bitmap32* mask) {
  if (frame.Empty() || picture.Empty() || rect.IsEmpty()) return;
  try {
    if (mask == nullptr) {
      DrawScaled(frame, rect, picture, ScaleMode::Colour);
    } else {
      ComposeThroughMask(picture, frame, rect, *mask);
    }
  } catch (const std::bad_alloc&) {
    // When memory runs out, the picture is drawn without its mask rather than dropped. A second
    // bad_alloc is swallowed, so the caller gets no sign that the picture may be missing.
    try {
      DrawScaled(frame, rect, picture, ScaleMode::Colour);
    } catch (const std::bad_alloc&) {
    }
  }
}

}  // namespace glimmer
