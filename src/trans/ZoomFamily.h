// Effects 103..114: the new picture, or a half or quarter of it, squeezed
// into TZoom rectangles that grow step by step until they fill their place.
#pragma once

#include <vector>

#include "trans/Pieces.h"

namespace glimmer {

// The pieces of zoom effect `sub` (1..12, effect number - 102); an unknown
// sub-index has none. Throws when n is 0.
std::vector<TZoom> MakeZoomPieces(int sub, int w, int h, int n, const Bitmap32& newPicture);

// Steps every piece once, stretches its source rectangle of the new picture
// into its destination rectangle of `work`, and publishes that rectangle of
// `work`; returns whether any piece has steps left.
bool StepZooms(std::vector<TZoom>& zooms, const Bitmap32& newPicture, Bitmap32& work,
               const PiecePublisher& publish);

// The two halves of StepZooms. AdvanceZooms steps every piece once and
// returns whether any has steps left; DrawZooms stretches and publishes each
// piece's rectangle as it stands (on the bands' threads, when given).
bool AdvanceZooms(std::vector<TZoom>& zooms);
void DrawZooms(const std::vector<TZoom>& zooms, const Bitmap32& newPicture, Bitmap32& work,
               const PiecePublisher& publish, RowBands* bands);

// Whether the next step's rectangle of every piece contains its present
// one, so that drawing the next step alone leaves the same pixels as drawing
// this step and then the next.
bool NextStepCovers(const std::vector<TZoom>& zooms);

}  // namespace glimmer
