// Linear-filter scaling of a whole bitmap into a destination rectangle:
// separable, 8-bit fixed-point weights, vertical pass first. An enlarged axis
// interpolates between the two nearest source pixels; a reduced axis weighs
// its source pixels by a triangle as wide as the reduction, so fine detail
// averages out instead of aliasing into moire.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer {

// Produces the rows of src scaled to dstRect, restricted to dstRect ∩ clip.
// The source must outlive the scaler and stay unchanged while it is used.
class LinearScaler {
 public:
  LinearScaler(const Bitmap32& src, const Rect& dstRect, const Rect& clip);

  // The destination pixels this scaler produces; empty when there are none.
  const Rect& Visible() const { return visible_; }
  // Writes Visible().Width() pixels of destination row y (Visible().Top <= y
  // < Visible().Bottom), all four channels filtered alike.
  void ScaleRow(int y, Pixel* out) { ScaleRowWith<true>(y, out); }
  // The same without the SSE2 passes: the twin a test compares them with.
  void ScaleRowScalar(int y, Pixel* out) { ScaleRowWith<false>(y, out); }

  // Per destination coordinate, the source indices and weights (sum 256).
  struct Tap {
    int First = 0;
    int Count = 0;
    int WeightIndex = 0;  // into weights
  };
  struct Axis {
    int SrcStart = 0;  // lowest source index used
    int SrcEnd = 0;    // one past the highest
    bool TwoTap = true;   // not reduced: two neighbours per pixel
    int MaxCount = 0;     // the most taps of any destination pixel
    std::vector<Tap> Taps;
    std::vector<uint16_t> Weights;
  };
  // Weights for destination indices [from, to) of a dstLen-long axis fed by
  // srcLen source pixels.
  static Axis MakeAxis(int srcLen, int dstLen, int from, int to);

 private:
  template <bool Vector>
  void ScaleRowWith(int y, Pixel* out);

  const Bitmap32& src_;
  Rect visible_;
  Axis xAxis_;
  Axis yAxis_;
  std::vector<Pixel> column_;         // vertical pass output, one padding pixel
  // Horizontal weights spread over the four channels: 8 per pixel when two
  // taps, else 16 per chunk of four taps.
  std::vector<uint16_t> pairWeights_;
  int chunks_ = 0;  // chunks of four taps per pixel of a reduced axis
};

enum class ScaleMode {
  Copy,    // scaled pixels replace the destination, alpha included
  Opaque,  // as Copy, alpha forced to 255 (source alpha ignored)
  Blend,   // blended over the destination by the scaled pixel's alpha
  Colour,  // colour channels replaced, the destination's alpha kept
};

class RowBands;

// Draws the whole of src scaled into dstRect of dst (clipped to dst) with the
// linear filter. Nothing happens when either bitmap or the rectangle is empty.
// With bands, the rows are drawn in bands on its threads, to the same bytes.
void DrawScaled(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, ScaleMode mode,
                RowBands* bands = nullptr);

}  // namespace glimmer
