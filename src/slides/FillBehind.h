// The bars a fitted picture leaves on the screen, filled with the same
// picture scaled to cover the whole frame, blurred and darkened, so that a
// portrait photo on a landscape screen stands on a quiet copy of itself.
#pragma once

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer {

// Whether a picture placed at target leaves part of a width x height frame
// uncovered.
bool LeavesBars(const Rect& target, int width, int height);

// Covers all of frame with picture scaled to cover it (aspect kept,
// centred), blurred and darkened. The blur is made on a copy reduced 16
// times and scaled up again: cheap, and smooth once enlarged.
void DrawFillBehind(Bitmap32& frame, const Bitmap32& picture);

}  // namespace glimmer
