#include "trans/LineDropFamily.h"

#include <algorithm>

#include "gfx/Arith.h"
#include "trans/EffectFrames.h"

namespace glimmer {

using LD = long double;

TFold MakeLineDropPiece(int sub, int w, int h, int n, const Bitmap32& newPicture) {
  const LD sw = FDiv(w, n), sh = FDiv(h, n);
  const double dx = static_cast<double>(sw), dy = static_cast<double>(sh);
  TFold f;
  switch (sub) {
    case 1: f.Init(0, 0, Ceil(sw), h, n, dx, 0, &newPicture); break;
    case 2: f.Init(w, 0, -Ceil(sw), h, n, -dx, 0, &newPicture); break;
    case 3: f.Init(0, 0, w, Ceil(sh), n, 0, dy, &newPicture); break;
    case 4: f.Init(0, h, w, -Ceil(sh), n, 0, -dy, &newPicture); break;
    default: f.Init(0, 0, 0, 0, 0, 0, 0, &newPicture); break;
  }
  return f;
}

Smear LineDropSmear(int sub, const TFold& piece, int w, int h) {
  const int x = Round(piece.X()), y = Round(piece.Y());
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

namespace {

class LineDropEffectFrames : public EffectFrames {
 public:
  LineDropEffectFrames(int sub, int w, int h, int n, const Bitmap32& newPicture)
      : sub_(sub), w_(w), h_(h), piece_(MakeLineDropPiece(sub, w, h, n, newPicture)) {}
  // An abort is noticed before anything of a frame is published.
  FramePacing Pacing() const override { return FramePacing::StopBeforeDrawing; }
  int FrameCount() const override { return count_; }
  void DrawFrame(int, FrameSink& sink) override {
    // The step that uses up the strip, in the last frame, is not shown.
    if (!piece_.Step()) return;
    sink.Publish(PublishKind::New, piece_.SourceRect(), piece_.DestRect());
    const Smear smear = LineDropSmear(sub_, piece_, w_, h_);
    sink.Publish(PublishKind::New, smear.Src, smear.Dst);
  }

 private:
  int sub_, w_, h_;
  TFold piece_;
  int count_ = std::max(1, piece_.StepsLeft());
};

}  // namespace

EffectFramesPtr LineDropFrames(int sub, int w, int h, int n, const Bitmap32& newPicture) {
  return std::make_unique<LineDropEffectFrames>(sub, w, h, n, newPicture);
}

}  // namespace glimmer
