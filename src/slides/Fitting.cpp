#include "slides/Fitting.h"

#include <cstdlib>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/Arith.h"
#include "gfx/Resample.h"

namespace glimmer {

Rect FitRect(int boxW, int boxH, int picW, int picH) {
  if (boxW == 0 || boxH == 0 || picW == 0 || picH == 0) return Rect{0, 0, boxW, boxH};
  int width, height;
  // Extended precision orders distinct ratios of 32-bit integers correctly and
  // keeps exact ties as ties.
  if (static_cast<long double>(picW) / picH >= static_cast<long double>(boxW) / boxH) {
    width = boxW;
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

PanelPlacement PlaceMoviePanel(int mode, const Rect& movieRect, int SW, int SH, Random& random) {
  const int mw = movieRect.Right - movieRect.Left;
  const int mh = movieRect.Bottom - movieRect.Top;
  PanelPlacement p;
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

// Blends picture over frame by the mask's blue channel, taken over opaque
// black by the mask's own alpha when maskAlpha is set: BlendColour with that
// opacity, pixel by pixel, four pixels at a time where SSE2 is there (all the
// products and roundings fit 16-bit lanes).
void BlendRowThroughMask(Pixel* frame, const Pixel* picture, const Pixel* mask, int n, bool maskAlpha) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_set1_epi32(0xFF);
  const __m128i half = _mm_set1_epi16(128);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // (t + (t >> 8)) >> 8 with t = product + 128: x / 255 rounded.
  auto divide255 = [&](__m128i product) {
    const __m128i t = _mm_add_epi16(product, half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  for (; x + 4 <= n; x += 4) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x));
    __m128i a = _mm_and_si128(m, low);  // 0..255 in each 32-bit lane
    if (maskAlpha) a = divide255(_mm_mullo_epi16(a, _mm_srli_epi32(m, 24)));
    // Spread each pixel's opacity over its four bytes, then over 16-bit lanes.
    a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + x));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + x));
    const __m128i lo = divide255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), aLo),
                                               _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, aLo))));
    const __m128i hi = divide255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), aHi),
                                               _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, aHi))));
    const __m128i blended = _mm_packus_epi16(lo, hi);
    const __m128i out = _mm_or_si128(_mm_andnot_si128(alphaByte, blended), _mm_and_si128(alphaByte, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + x), out);
  }
#endif
  for (; x < n; ++x) {
    const uint32_t a = maskAlpha ? MulDiv255(mask[x] & 0xFFu, mask[x] >> 24) : (mask[x] & 0xFFu);
    frame[x] = BlendColour(frame[x], picture[x], a);
  }
}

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
  std::vector<LinearScaler> holder;
  try {
    holder.emplace_back(mask, rect, frame.BoundsRect());
    maskScaler = &holder.back();
  } catch (const std::bad_alloc&) {
    stretchedMask.SetSize(v.Width(), v.Height());
    stretchedMask.Clear(0xFF000000u);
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
    BlendRowThroughMask(frame.Row(y) + v.Left, pictureRow.data(), m, v.Width(), !plainMask);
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
    try {
      DrawScaled(frame, rect, picture, ScaleMode::Colour);
    } catch (const std::bad_alloc&) {
    }
  }
}

}  // namespace glimmer
