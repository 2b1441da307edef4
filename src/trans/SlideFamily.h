// Effects 1..22: slides, doors, jaws, sliding columns, two-part slides and
// blinds, all built from TSlide pieces (and two TFolds for "Door Open").
#pragma once

#include <vector>

#include "trans/Pieces.h"

namespace glimmer {

struct SlidePieces {
  std::vector<TSlide> Slides;  // in slot order
  std::vector<TFold> Folds;
};

// The pieces of slide effect `sub` (1..22) for a w x h picture and n steps;
// an unknown sub-index has none. Throws when n is 0.
SlidePieces MakeSlidePieces(int sub, int w, int h, int n, const Bitmap32& newPicture,
                            const Bitmap32& oldPicture);

// Steps every piece once (every piece, every frame) and publishes each piece
// whose rectangle is not (0,0,0,0); returns whether any piece has steps left.
bool StepSlides(SlidePieces& pieces, const PiecePublisher& publish);

}  // namespace glimmer
