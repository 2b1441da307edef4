// Effects 23..64: unfolds, lines, cross lines, sweeps and downloads, all sets
// of TFold strips of the new picture that add up on the screen.
#pragma once

#include <vector>

#include "trans/Pieces.h"

namespace glimmer {

// The strips of unfold effect `sub` (1..42, effect number - 22) for a w x h
// picture and n steps; an unknown sub-index has none. Throws when a step
// count it divides by is 0.
std::vector<TFold> MakeUnfoldPieces(int sub, int w, int h, int n, const Bitmap32& newPicture);

// Steps every strip once and publishes every one of them, an empty
// rectangle too; returns whether any strip has steps left.
bool StepFolds(std::vector<TFold>& folds, const PiecePublisher& publish);

}  // namespace glimmer
