// Pan and zoom of a shown slide ("Ken Burns"): over the display time, the
// part of the composed frame that fills the screen moves from the whole
// frame to a smaller rectangle of the same aspect. Starting at the whole
// frame, the first drifted frame is the frame the transition ended on.
#pragma once

#include <cstdint>

#include "gfx/Bitmap32.h"

namespace glimmer {

// A rectangle of the frame in fractional pixels.
struct CropRect {
  double Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const CropRect&) const = default;
};

struct PanZoomPath {
  CropRect Start;
  CropRect End;
};

// The path for a width x height frame: strength 1..100 zooms in by up to
// 20 % (at 100) towards a place chosen by seed; the whole frame throughout
// for strength 0 or less. The same seed gives the same path: the path draws
// no value from the slideshow's random generator.
PanZoomPath MakePanZoomPath(int strength, int width, int height, uint32_t seed);
// The seed of the n-th picture shown in a run, spread over 32 bits.
uint32_t PanZoomSeed(uint32_t shownCount);

// Where the path is at t (0 start .. 1 end; clamped), moving evenly.
CropRect PanZoomAt(const PanZoomPath& path, double t);

// The drift's frame period: the display's (about 60 frames a second), or a
// whole multiple of it where frames cost this machine more than that, so
// that they come evenly instead of late. The place is a function of time,
// so fewer frames never move the picture elsewhere.
inline constexpr uint32_t kPanZoomPeriodMs = 16;
inline constexpr uint32_t kPanZoomSlowestPeriodMs = 8 * kPanZoomPeriodMs;
// The cost of a frame (drawing it and handing it to the screen) as the
// drift goes: it follows a dearer frame by half the difference and a
// cheaper one by a quarter, so that neither one stall (the next picture
// being decoded beside it) nor one quick frame moves the rate far; a stall
// counts as two of the slowest periods at most.
double PanZoomFrameCost(double estimateMs, double frameMs);
// The period to keep from now on, given the one kept so far and the cost
// estimate: raised as soon as frames no longer fit with some room, lowered
// only when they would fit the lower one with plenty of room.
uint32_t NextPanZoomPeriod(uint32_t periodMs, double costMs);

// The drift's clock. The path starts moving only once the screen keeps up:
// a frame's hand-over, which waits until the frame before it has been read,
// came back within the slowest period. Until then each frame shows the start
// of the path (the slide as it already is on screen), so that the first
// moves are not lost while the window system is still busy with a window
// just mapped or a transition's last frame. It moves after
// kPanZoomLongestHoldMs (or a quarter of the display time) at the latest,
// over what is left of the display time, at least half of it.
inline constexpr uint32_t kPanZoomLongestHoldMs = 1000;

class PanZoomClock {
 public:
  PanZoomClock(uint32_t beganTick, uint32_t durationMs);
  bool Moving() const { return moving_; }
  // Where the path is at tick now: 0 while held, then 0 .. 1 (clamped).
  double At(uint32_t now) const;
  // A frame went to the screen: its hand-over took handOverMs and ended at
  // tick after.
  void HandedOver(uint32_t handOverMs, uint32_t after);

 private:
  uint32_t began_;
  uint32_t duration_;
  uint32_t origin_ = 0;
  int held_ = 0;
  bool moving_ = false;
};

class RowBands;

// Draws crop of src scaled over the whole of dst (which keeps its size),
// with the linear filter; with bands, on their threads to the same bytes.
void DrawCrop(Bitmap32& dst, const Bitmap32& src, const CropRect& crop, RowBands* bands = nullptr);

}  // namespace glimmer
