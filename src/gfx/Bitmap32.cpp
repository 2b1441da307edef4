#include "gfx/Bitmap32.h"

#include <algorithm>
#include <cstring>

namespace glimmer {

void Bitmap32::SetSize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (width_ == 0 || height_ == 0) {
    width_ = height_ = 0;
  }
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
}

void Bitmap32::Clear(Pixel value) { std::fill(pixels_.begin(), pixels_.end(), value); }

void CopyRect(Bitmap32& dst, int dstX, int dstY, const Bitmap32& src, const Rect& srcRect) {
  Rect s = Intersect(srcRect, src.BoundsRect());
  if (s.IsEmpty()) return;
  // Shift the destination by what clipping removed from the source.
  int dx = dstX + (s.Left - srcRect.Left);
  int dy = dstY + (s.Top - srcRect.Top);
  Rect d = Intersect(Rect{dx, dy, dx + s.Width(), dy + s.Height()}, dst.BoundsRect());
  if (d.IsEmpty()) return;
  int sx = s.Left + (d.Left - dx);
  int sy = s.Top + (d.Top - dy);
  size_t bytes = static_cast<size_t>(d.Width()) * 4;
  for (int y = 0; y < d.Height(); ++y) {
    std::memmove(dst.Row(d.Top + y) + d.Left, src.Row(sy + y) + sx, bytes);
  }
}

void StretchCopy(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) {
  if (dstRect.IsEmpty() || srcRect.IsEmpty()) return;
  if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
    CopyRect(dst, dstRect.Left, dstRect.Top, src, srcRect);
    return;
  }
  Rect d = Intersect(dstRect, dst.BoundsRect());
  if (d.IsEmpty()) return;
  const int64_t sw = srcRect.Width(), sh = srcRect.Height();
  const int64_t dw = dstRect.Width(), dh = dstRect.Height();
  std::vector<int> cols(d.Width());
  for (int x = d.Left; x < d.Right; ++x) {
    int sx = srcRect.Left + static_cast<int>((x - dstRect.Left) * sw / dw);
    cols[x - d.Left] = sx;
  }
  for (int y = d.Top; y < d.Bottom; ++y) {
    int sy = srcRect.Top + static_cast<int>((y - dstRect.Top) * sh / dh);
    if (sy < 0 || sy >= src.Height()) continue;
    const Pixel* srow = src.Row(sy);
    Pixel* drow = dst.Row(y);
    for (int x = d.Left; x < d.Right; ++x) {
      int sx = cols[x - d.Left];
      if (sx >= 0 && sx < src.Width()) drow[x] = srow[sx];
    }
  }
}

}  // namespace glimmer
