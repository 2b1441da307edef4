// Blurring a bitmap: running averages along rows and columns (box filters),
// repeated so that the result approaches a Gaussian blur. Meant for small
// bitmaps (a picture reduced before it is blurred and scaled up again).
#pragma once

#include "gfx/Bitmap32.h"

namespace glimmer {

// Each pass replaces every channel of every pixel, alpha included, by the
// mean of the 2 * radius + 1 pixels around it, first along the row, then
// along the column; pixels beyond the edges repeat the edge pixel. radius
// 0 or an empty bitmap leaves it as it is.
void BoxBlur(Bitmap32& bitmap, int radius, int passes = 3);

}  // namespace glimmer
