// Effects 65..68: a TFold reveals the new picture from one edge while the
// line of the new picture at the moving edge is smeared over the rest.
#pragma once

#include "trans/Pieces.h"

namespace glimmer {

// The strip of line-drop effect `sub` (1..4, effect number - 64); an unknown
// sub-index gets a strip without steps. Throws when n is 0.
TFold MakeLineDropPiece(int sub, int w, int h, int n, const Bitmap32& newPicture);

struct Smear {
  Rect Src;  // one column or row of the new picture
  Rect Dst;  // what it is stretched over
};
// The smear of the frame, from the strip's corner after its step. A source
// line that would lie outside the picture is clamped to the nearest one.
Smear LineDropSmear(int sub, const TFold& piece, int w, int h);

}  // namespace glimmer
