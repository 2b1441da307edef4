#include "slides/PanZoom.h"

#include <algorithm>
#include <cmath>

#include "gfx/Resample.h"

namespace glimmer {
namespace {

constexpr double kMaxZoom = 0.20;  // at strength 100 the end shows 1 / 1.2 of the frame

}  // namespace

uint32_t PanZoomSeed(uint32_t shownCount) {
  // SplitMix-style mixing: neighbouring counts give unrelated places.
  uint64_t z = (uint64_t{shownCount} + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>(z ^ (z >> 31));
}

PanZoomPath MakePanZoomPath(int strength, int width, int height, uint32_t seed) {
  const CropRect whole{0, 0, static_cast<double>(width), static_cast<double>(height)};
  if (strength <= 0 || width <= 0 || height <= 0) return {whole, whole};
  const double zoom = 1.0 + kMaxZoom * std::min(strength, 100) / 100.0;
  const double w = width / zoom, h = height / zoom;
  // The end's place: a point of the free margin, from the seed's two halves.
  const double fx = (seed & 0xFFFF) / 65535.0, fy = (seed >> 16) / 65535.0;
  return {whole, CropRect{fx * (width - w), fy * (height - h), w, h}};
}

CropRect PanZoomAt(const PanZoomPath& path, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return {mix(path.Start.Left, path.End.Left), mix(path.Start.Top, path.End.Top),
          mix(path.Start.Width, path.End.Width), mix(path.Start.Height, path.End.Height)};
}

double PanZoomFrameCost(double estimateMs, double frameMs) {
  frameMs = std::min<double>(frameMs, 2 * kPanZoomSlowestPeriodMs);
  return estimateMs + (frameMs - estimateMs) / (frameMs > estimateMs ? 2 : 4);
}

uint32_t NextPanZoomPeriod(uint32_t periodMs, double costMs) {
  // The smallest whole multiple of the display's period that holds ms.
  auto fitting = [](double ms) {
    const double periods = std::ceil(std::max(ms, 1.0) / kPanZoomPeriodMs);
    return static_cast<uint32_t>(std::min<double>(periods * kPanZoomPeriodMs, kPanZoomSlowestPeriodMs));
  };
  const uint32_t up = fitting(costMs * 1.125);
  const uint32_t down = fitting(costMs * 1.5);
  if (up > periodMs) return up;
  if (down < periodMs) return down;
  return periodMs;
}

PanZoomClock::PanZoomClock(uint32_t beganTick, uint32_t durationMs)
    : began_(beganTick), duration_(std::max<uint32_t>(durationMs, 1)) {}

double PanZoomClock::At(uint32_t now) const {
  if (!moving_) return 0;
  return std::clamp(static_cast<double>(static_cast<uint32_t>(now - origin_)) / duration_, 0.0, 1.0);
}

void PanZoomClock::HandedOver(uint32_t handOverMs, uint32_t after) {
  if (moving_) return;
  ++held_;
  const uint32_t waited = after - began_;
  // The first hand-over found nothing of the drift's own in flight: it says
  // nothing about how fast the screen reads.
  const bool keepsUp = held_ >= 2 && handOverMs <= kPanZoomSlowestPeriodMs;
  if (!keepsUp && waited < std::min(kPanZoomLongestHoldMs, duration_ / 4)) return;
  moving_ = true;
  origin_ = after;
  duration_ = std::max(duration_ > waited ? duration_ - waited : 0, std::max<uint32_t>(duration_ / 2, 1));
}

void DrawCrop(Bitmap32& dst, const Bitmap32& src, const CropRect& crop, RowBands* bands) {
  if (dst.Empty() || src.Empty() || crop.Width <= 0 || crop.Height <= 0) return;
  // The whole source, scaled so that crop covers dst exactly; dst clips it.
  const double kx = dst.Width() / crop.Width, ky = dst.Height() / crop.Height;
  const Rect placed{static_cast<int>(std::lround(-crop.Left * kx)), static_cast<int>(std::lround(-crop.Top * ky)),
                    static_cast<int>(std::lround((src.Width() - crop.Left) * kx)),
                    static_cast<int>(std::lround((src.Height() - crop.Top) * ky))};
  DrawScaled(dst, placed, src, ScaleMode::Copy, bands);
}

}  // namespace glimmer
