// The blend row kernels of PixelRows.h on vectors wider than SSE2's. Each
// kernel does the whole vectors of a row and returns how many pixels that
// was; PixelRows.cpp finishes the row on the narrower paths. Opacities
// arrive already clamped to 0..255.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/Bitmap32.h"
#include "gfx/PixelRows.h"

namespace glimmer {

class WideRowKernels {
 public:
  virtual ~WideRowKernels() = default;
  virtual size_t MixRow(Pixel* dst, const Pixel* src, size_t count, uint32_t a) const = 0;
  virtual size_t MixOpaqueRow(Pixel* dst, const Pixel* p, const Pixel* b, size_t count, uint32_t a) const = 0;
  virtual size_t MixOverBlackRow(Pixel* dst, const Pixel* p, size_t count, uint32_t a) const = 0;
  virtual size_t BlendThroughMaskRow(Pixel* frame, const Pixel* picture, const Pixel* mask, size_t count,
                                     bool maskAlpha) const = 0;
};

// The kernels of a wide instruction set, or null for SSE2, which has none
// here. Only for an isa that RowIsaSupported accepts.
const WideRowKernels* WideRowKernelsFor(RowIsa isa);

}  // namespace glimmer
