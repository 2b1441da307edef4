#include "gfx/Bitmap32.h"

#include <algorithm>
#include <cstring>

#include "gfx/PixelMath.h"
#include "gfx/PixelRows.h"
#include "gfx/RowBands.h"

namespace glimmer {

bool Bitmap32::Reshape(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (width_ == 0 || height_ == 0) {
    width_ = height_ = 0;
  }
  if (PixelCount() <= pixels_.capacity()) return false;
  decltype(pixels_) fresh;  // the old pixels need not move along
  fresh.reserve(PixelCount());
  pixels_.swap(fresh);
  return true;
}

void Bitmap32::SetSize(int width, int height) {
  if (Reshape(width, height)) {
    pixels_.resize(PixelCount());  // a fresh block is zero already
  } else {
    pixels_.assign(PixelCount(), 0);
  }
}

void Bitmap32::SetSizeUninit(int width, int height) {
  Reshape(width, height);
  pixels_.resize(PixelCount());
}

void Bitmap32::Clear(Pixel value) { std::fill(pixels_.begin(), pixels_.end(), value); }

void Bitmap32::FillRect(const Rect& rect, Pixel value) {
  Rect r = Intersect(rect, BoundsRect());
  for (int y = r.Top; y < r.Bottom; ++y) std::fill(Row(y) + r.Left, Row(y) + r.Right, value);
}

void Bitmap32::SetAlpha(uint8_t alpha) {
  const Pixel a = static_cast<Pixel>(alpha) << 24;
  for (Pixel& p : pixels_) p = (p & 0x00FFFFFFu) | a;
}

namespace {

// The part of a 1:1 copy of srcRect to (dstX, dstY) that lies inside both
// bitmaps: destination rectangle d and the source position of its corner.
struct CopyClip {
  Rect d;
  int sx = 0;
  int sy = 0;
};

bool ClipCopy(const Bitmap32& dst, int dstX, int dstY, const Bitmap32& src, const Rect& srcRect, CopyClip& c) {
  Rect s = Intersect(srcRect, src.BoundsRect());
  if (s.IsEmpty()) return false;
  // Shift the destination by what clipping removed from the source.
  int dx = dstX + (s.Left - srcRect.Left);
  int dy = dstY + (s.Top - srcRect.Top);
  c.d = Intersect(Rect{dx, dy, dx + s.Width(), dy + s.Height()}, dst.BoundsRect());
  if (c.d.IsEmpty()) return false;
  c.sx = s.Left + (c.d.Left - dx);
  c.sy = s.Top + (c.d.Top - dy);
  return true;
}

}  // namespace

void CopyRect(Bitmap32& dst, int dstX, int dstY, const Bitmap32& src, const Rect& srcRect) {
  CopyClip c;
  if (!ClipCopy(dst, dstX, dstY, src, srcRect, c)) return;
  const size_t bytes = static_cast<size_t>(c.d.Width()) * 4;
  const int h = c.d.Height();
  // Within one bitmap, a copy downwards must start at the bottom row.
  if (&dst == &src && c.d.Top > c.sy) {
    for (int y = h - 1; y >= 0; --y) std::memmove(dst.Row(c.d.Top + y) + c.d.Left, src.Row(c.sy + y) + c.sx, bytes);
  } else {
    for (int y = 0; y < h; ++y) std::memmove(dst.Row(c.d.Top + y) + c.d.Left, src.Row(c.sy + y) + c.sx, bytes);
  }
}

void StretchCopy(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect, RowBands* bands) {
  if (dstRect.IsEmpty() || srcRect.IsEmpty()) return;
  if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
    CopyRect(dst, dstRect.Left, dstRect.Top, src, srcRect);
    return;
  }
  if (&dst == &src) {  // a stretch within one bitmap reads the pixels as they were
    const Bitmap32 copy = src;
    StretchCopy(dst, dstRect, copy, srcRect, bands);
    return;
  }
  Rect d = Intersect(dstRect, dst.BoundsRect());
  if (d.IsEmpty()) return;
  const int64_t sw = srcRect.Width(), sh = srcRect.Height();
  const int64_t dw = dstRect.Width(), dh = dstRect.Height();
  // Destination x (or y) maps to source srcRect.Left + (x - dstRect.Left) * sw div dw.
  // That is non-decreasing, so the destination pixels whose source lies
  // outside src form runs at both ends; trim them.
  auto mapX = [&](int x) { return srcRect.Left + static_cast<int>((x - dstRect.Left) * sw / dw); };
  auto mapY = [&](int y) { return srcRect.Top + static_cast<int>((y - dstRect.Top) * sh / dh); };
  while (d.Left < d.Right && mapX(d.Left) < 0) ++d.Left;
  while (d.Left < d.Right && mapX(d.Right - 1) >= src.Width()) --d.Right;
  while (d.Top < d.Bottom && mapY(d.Top) < 0) ++d.Top;
  while (d.Top < d.Bottom && mapY(d.Bottom - 1) >= src.Height()) --d.Bottom;
  if (d.IsEmpty()) return;

  const int n = d.Width();
  const bool sameWidth = sw == dw;
  std::vector<int> cols;
  if (!sameWidth) {
    cols.resize(n);
    for (int i = 0; i < n; ++i) cols[i] = mapX(d.Left + i);
  }
  const int sx0 = mapX(d.Left);
  auto drawRows = [&](int top, int bottom) {
    int prevSy = -1;
    for (int y = top; y < bottom; ++y) {
      const int sy = mapY(y);
      Pixel* drow = dst.Row(y) + d.Left;
      if (sy == prevSy) {  // enlarging: repeat the row just made
        std::memcpy(drow, dst.Row(y - 1) + d.Left, static_cast<size_t>(n) * 4);
        continue;
      }
      prevSy = sy;
      const Pixel* srow = src.Row(sy);
      if (sameWidth) {
        std::memcpy(drow, srow + sx0, static_cast<size_t>(n) * 4);
      } else {
        const int* c = cols.data();
        for (int i = 0; i < n; ++i) drow[i] = srow[c[i]];
      }
    }
  };
  // Waking the band threads costs more than a small stretch.
  constexpr int64_t kBandedPixels = 1 << 16;
  if (bands != nullptr && int64_t{n} * d.Height() >= kBandedPixels) {
    bands->Run(d.Top, d.Bottom, drawRows);
  } else {
    drawRows(d.Top, d.Bottom);
  }
}

void BlendConstant(Bitmap32& dst, int dstX, int dstY, const Bitmap32& src, const Rect& srcRect, uint8_t alpha) {
  if (alpha == 0) return;
  if (alpha == 255) {
    CopyRect(dst, dstX, dstY, src, srcRect);
    return;
  }
  CopyClip c;
  if (!ClipCopy(dst, dstX, dstY, src, srcRect, c)) return;
  for (int y = 0; y < c.d.Height(); ++y) {
    MixRow(dst.Row(c.d.Top + y) + c.d.Left, src.Row(c.sy + y) + c.sx, static_cast<size_t>(c.d.Width()), alpha);
  }
}

void BlendByAlpha(Bitmap32& dst, int dstX, int dstY, const Bitmap32& src, const Rect& srcRect) {
  CopyClip c;
  if (!ClipCopy(dst, dstX, dstY, src, srcRect, c)) return;
  const int w = c.d.Width();
  for (int y = 0; y < c.d.Height(); ++y) {
    Pixel* d = dst.Row(c.d.Top + y) + c.d.Left;
    const Pixel* s = src.Row(c.sy + y) + c.sx;
    for (int x = 0; x < w; ++x) {
      const uint32_t a = s[x] >> 24;
      if (a == 0) continue;
      const Pixel mixed = a == 255 ? s[x] : MixPixel(s[x], d[x], a);
      d[x] = (mixed & ~kAlphaMask) | (d[x] & kAlphaMask);
    }
  }
}

}  // namespace glimmer
