// Effects 115 "Crossfade" and 116 "Fade To Black": whole frames composed in
// the work buffer with a constant opacity that rises by a fixed step.
#pragma once

#include "gfx/Bitmap32.h"

namespace glimmer {

// The opacity step s for n steps: 765 div n, at least 1. Throws when n is 0.
int FadeStep(int n);

// Which picture a fade frame blends, and with what opacity (0 draws nothing).
struct FadeLayer {
  bool NewPicture = true;
  int Opacity = 0;
};
// The layer of frame value v (a multiple of the step below 255) of fade
// `sub`: 1 blends the new picture over the old one, 2 blends the old picture
// and then the new one over black.
FadeLayer FadeLayerAt(int sub, int v);

// Composes the frame of value v into `work` (all three the same size): the
// blends leave opaque pixels, as the platform's blend did, since a frame is a
// screen image whatever the alpha bytes of the pictures held.
void ComposeFadeFrame(int sub, int v, Bitmap32& work, const Bitmap32& oldPicture, const Bitmap32& newPicture);

}  // namespace glimmer
