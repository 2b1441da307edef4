// Windows metafiles written byte by byte, as the format documentation lays
// them out: a frame painted with one colour and a rectangle of another on
// it, with no outline.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer::fixtures {

struct MetafileDrawing {
  int Width = 160;  // the frame in pixels at 96 per inch
  int Height = 80;
  Pixel Paper = 0xFF2040C0u;  // fills the frame
  Rect Ink{0, 0, 80, 80};
  Pixel InkColour = 0xFFE01010u;
};

// A placeable WMF (96 units per inch, so a unit is a pixel).
std::vector<uint8_t> BuildWmf(const MetafileDrawing& drawing);
// An EMF whose bounds are the frame in device pixels.
std::vector<uint8_t> BuildEmf(const MetafileDrawing& drawing);

}  // namespace glimmer::fixtures
