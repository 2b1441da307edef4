// SVG documents drawn into a Bitmap32 through librsvg: the tool's SVG
// conversion and the metafile decoder (whose documents come from libwmf and
// libemf2svg).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "gfx/Bitmap32.h"

namespace glimmer {

// The pixel size to draw a document at, given the size it states for
// itself in pixels (0 x 0 when it states none).
using SvgSizeChoice = std::function<std::pair<int, int>(double intrinsicWidth, double intrinsicHeight)>;

// Draws the whole document scaled to the chosen size over a canvas filled
// with `under` (0: transparent). The pixels come premultiplied by alpha.
// Nothing outside the document is read: it has no base address, so external
// references resolve to nothing. Throws PictureError for a document librsvg
// refuses and for a size that is no sane picture.
Bitmap32 RenderSvg(std::span<const uint8_t> document, const SvgSizeChoice& size, Pixel under = 0);

}  // namespace glimmer
