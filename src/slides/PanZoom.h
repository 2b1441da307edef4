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

// Draws crop of src scaled over the whole of dst (which keeps its size),
// with the linear filter.
void DrawCrop(Bitmap32& dst, const Bitmap32& src, const CropRect& crop);

}  // namespace glimmer
