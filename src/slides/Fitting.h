// Fitting of pictures and movie panels to the screen by fitting mode, and the
// composition of a decoded picture into a frame through an optional mask.
#pragma once

#include <utility>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"
#include "platform/Random.h"

namespace glimmer {

// Fitting modes (the Stretch setting and ImageEntry.ItemStretch).
enum FitMode : int {
  kFitResize = 0,         // fit, aspect kept, centred
  kFitStretch = 1,        // whole screen, aspect ignored
  kFitNone = 2,           // natural size, centred
  kFitNoneRandom = 3,     // natural size, random position
  kFitResizeBig = 4,      // natural size unless too big, centred
  kFitResizeBigRandom = 5 // as 4, random position
};

// The largest rectangle with the picture's aspect that fits the box, centred
// in it; the whole box when any of the four values is 0.
Rect FitRect(int boxW, int boxH, int picW, int picH);

// Target rectangle of a still picture of picW x picH in a frameW x frameH
// frame for a fitting mode; the random modes draw from random.
Rect PictureTargetRect(int mode, int frameW, int frameH, int picW, int picH, Random& random);

// Whether PictureTargetRect may draw from its random in a fitting mode (the
// random modes, whatever the sizes); the others place by the sizes alone.
bool PlacementDraws(int mode);

// Width and height of PictureTargetRect's result, which the random draws
// never change: the size a picture is prepared at for this frame.
std::pair<int, int> PictureTargetSize(int mode, int frameW, int frameH, int picW, int picH);

// Left, top, width and height of the panel that hosts a movie.
struct PanelPlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const PanelPlacement&, const PanelPlacement&) = default;
};

// Panel for a movie whose frame rectangle is movieRect on a screenW x screenH
// screen.
PanelPlacement PlaceMoviePanel(int mode, const Rect& movieRect, int screenW, int screenH, Random& random);

// Draws picture scaled into rect of frame with the linear filter, opaque, or
// through mask (may be null) whose blue channel, scaled to the same rectangle
// and blended over black by the mask's own alpha, becomes the picture's
// opacity. Outside rect the frame is unchanged; an empty mask hides the
// picture. The picture's alpha is ignored (drawn as 255).
void ComposePicture(const Bitmap32& picture, Bitmap32& frame, const Rect& rect, const Bitmap32* mask);

}  // namespace glimmer
