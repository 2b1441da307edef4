#include "trans/LineDropFamily.h"

#include <algorithm>

#include "gfx/Arith.h"
#include "trans/TransThread.h"

namespace glimmer {

using LD = long double;

TFold MakeLineDropPiece(int sub, int w, int h, int n, const Bitmap32& newPicture, TransTarget* canvas) {
  const LD sw = FDiv(w, n), sh = FDiv(h, n);
  const double dx = static_cast<double>(sw), dy = static_cast<double>(sh);
  TFold f;
  switch (sub) {
    case 1: f.Init(0, 0, Ceil(sw), h, n, dx, 0, canvas, &newPicture); break;
    case 2: f.Init(w, 0, -Ceil(sw), h, n, -dx, 0, canvas, &newPicture); break;
    case 3: f.Init(0, 0, w, Ceil(sh), n, 0, dy, canvas, &newPicture); break;
    case 4: f.Init(0, h, w, -Ceil(sh), n, 0, -dy, canvas, &newPicture); break;
    default: f.Init(0, 0, 0, 0, 0, 0, 0, canvas, &newPicture); break;
  }
  return f;
}

Smear LineDropSmear(int sub, const TFold& piece, int w, int h) {
  const int x = Round(piece.X), y = Round(piece.Y);
  // With steps shorter than half a pixel the edge can name the line just
  // past the picture; its nearest line stands in for it.
  const int sx = std::clamp(x, 0, std::max(w - 1, 0));
  const int sy = std::clamp(y, 0, std::max(h - 1, 0));
  switch (sub) {
    case 1: return {Rect{sx, 0, sx + 1, h}, Rect{x, 0, w, h}};
    case 2: return {Rect{sx, 0, sx + 1, h}, Rect{0, 0, x, h}};
    case 3: return {Rect{0, sy, w, sy + 1}, Rect{0, y, w, h}};
    case 4: return {Rect{0, sy, w, sy + 1}, Rect{0, 0, w, y}};
    default: return {};
  }
}

void TTransThread::LineDropEffect(TransTarget& target, Bitmap32& picture, int w, int h, int sub, int delay) {
  (void)delay;  // pacing uses the thread's Delay
  TFold piece = MakeLineDropPiece(sub, w, h, Steps(), picture, &target);
  for (;;) {
    FrameStart();
    // The step that uses up the strip is not shown, and an abort is noticed
    // before anything of the step is published.
    if (!piece.Step() || Aborted()) return;
    SrcRect = piece.SourceRect;
    DstRect = piece.DestRect;
    ShowNewRect();
    const Smear smear = LineDropSmear(sub, piece, w, h);
    SrcRect = smear.Src;
    DstRect = smear.Dst;
    ShowNewRect();
    FrameWait();
  }
}

}  // namespace glimmer
