// The painted background: two-colour gradients in eight styles and the
// background picture drawn over them (tiled, fitted or centred).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer {

// Painter style codes reached by GradientStyle 1..8.
enum GradientCode : int {
  kGradientLeftRight = 0,
  kGradientTopBottom = 1,
  kGradientEllipses = 2,
  kGradientRectangles = 3,
  kGradientRowsToMiddle = 4,
  kGradientColumnsToMiddle = 5,
  kGradientTriangleFans = 10,
  kGradientDiagonal = 12,
};

// Style code of a GradientStyle; styles outside 1..8 paint as style 1.
int GradientStyleTable(int gradientStyle);

// Colour i of n between two 0x00BBGGRR colours, as an opaque pixel: each
// channel is c1 + MulDiv(i, c2 - c1, n), keeping its low byte.
Pixel GradientStep(Color color1, Color color2, int i, int n);

// Paints a rect.Right x rect.Bottom gradient and copies it to canvas at
// (0, 0), clipped. Later shapes lie over earlier ones; style codes without a
// painter (6..9, 11 and others) leave the area black with alpha 0.
void PaintGradient(Bitmap32& canvas, int styleCode, Color color1, const Rect& rect, Color color2);

// Background picture modes.
enum BackgroundPictureModeCode : int { kBackgroundTile = 0, kBackgroundFit = 1 };  // others: centre

// Draws picture onto the width x height area of canvas: mode 0 tiles at
// natural size, 1 fits it scaled over black, any other mode centres it at
// natural size or fits it when it is larger than the area. Every mode
// blends by the picture's alpha when useAlpha is set (formats with
// transparency; scaled pictures over black), else takes its colours as they
// are. Traces "Stretch mode = " + mode.
void DrawBackgroundPicture(Bitmap32& canvas, int width, int height, int mode, const Bitmap32& picture,
                           bool useAlpha = true);

// The size DrawBackgroundPicture draws a picture of natural size nw x nh at
// in a width x height area: natural size when tiling and when centring a
// picture that fits; the fitted size otherwise, one pixel larger on the
// fitted side in the centring modes, so that a picture decoded at least this
// large is still fitted rather than centred.
std::pair<int, int> BackgroundPictureSize(int mode, int width, int height, int nw, int nh);

// The background picture file decoded for drawing by mode in an area of up
// to width x height: a JPEG is reduced while decoding as far as it stays at
// least BackgroundPictureSize; other formats and tiling keep full size.
// Throws PictureError.
Bitmap32 LoadBackgroundPicture(const std::string& path, int mode, int width, int height);

// Whether natural-size drawing of a decoded picture of this file extension
// keeps its transparency: PNG, GIF and icons do, bitmaps and the rest are
// drawn opaque.
bool PictureDrawsWithAlpha(std::string_view ext);

}  // namespace glimmer
