/*
 * Tells whether a placed picture leaves part of the frame bare, and paints a dim, blurred copy of
 * it over the whole frame, so it has to run before the picture itself is drawn.
 */
#include "slides/FillBehind.h"

#include <algorithm>
#include <cmath>

#include "gfx/Blur.h"
#include "gfx/PixelRows.h"
#include "gfx/Resample.h"

namespace glimmer {
namespace {

constexpr int kReduction = 16;
constexpr int kBrightness = 110;  // of 255: dark enough to keep the photo in front
constexpr int kBlurDivisor = 40;  // radius as a fraction of the reduced width

}  // namespace

bool LeavesBars(const Rect& target, int width, int height) {
  return target.Left > 0 || target.Top > 0 || target.Right < width || target.Bottom < height;
}

void DrawFillBehind(Bitmap32& frame, const Bitmap32& picture) {
  if (frame.Empty() || picture.Empty()) return;
  const int w = std::max(1, frame.Width() / kReduction), h = std::max(1, frame.Height() / kReduction);
  // The larger ratio makes both sides cover, and max below stops rounding from falling a pixel
  // short. For a 600x800 picture in a 1920x1080 frame, small is 120x67, scale 0.2, the cover
  // 120x160 and top -46.
  const double scale = std::max(static_cast<double>(w) / picture.Width(), static_cast<double>(h) / picture.Height());
  const int coverW = std::max(w, static_cast<int>(std::lround(picture.Width() * scale)));
  const int coverH = std::max(h, static_cast<int>(std::lround(picture.Height() * scale)));
  const int left = (w - coverW) / 2, top = (h - coverH) / 2;
  Bitmap32 small;
  small.SetSizeUninit(w, h);
  DrawScaled(small, Rect{left, top, left + coverW, top + coverH}, picture, ScaleMode::Opaque);
  BoxBlur(small, std::max(1, w / kBlurDivisor));
  for (int y = 0; y < h; ++y) MixOverBlackRow(small.Row(y), small.Row(y), static_cast<size_t>(w), kBrightness);
  DrawScaled(frame, frame.BoundsRect(), small, ScaleMode::Opaque);
}

}  // namespace glimmer
