/*
 * Plays the zoom effects by stretching parts of the new picture into rectangles that grow by a
 * fixed amount per step. MakeZoomPieces sets up the rectangles, AdvanceZooms moves them, and
 * DrawZooms stretches them into the work buffer and publishes them from there. ZoomEffectFrames
 * calls the two halves separately, so that a frame held back from the screen can move the pieces
 * without paying for the stretch. As the pieces carry the progress, frames have to run in order
 * and none may be left out.
 */
#include "trans/ZoomFamily.h"

#include "gfx/Arith.h"
#include "gfx/RowBands.h"
#include "trans/EffectFrames.h"

namespace glimmer {

using LD = long double;

std::vector<TZoom> MakeZoomPieces(int sub, int w, int h, int n, const Bitmap32& newPicture) {
  std::vector<TZoom> p;
  // Edge movements per step: left, top, right, bottom.
  auto zoom = [&](int x, int y, int wd, int ht, LD left, LD top, LD right, LD bottom, Rect src) {
    TZoom z;
    // All pieces take n steps, so those of one effect finish together.
    z.Init(x, y, wd, ht, n, static_cast<double>(left), static_cast<double>(top), static_cast<double>(right),
           static_cast<double>(bottom), src.Left, src.Top, src.Right, src.Bottom, &newPicture);
    p.push_back(z);
  };
  const LD W = w, H = h;
  const LD sw = FDiv(W, n), sh = FDiv(H, n);
  const int w2 = w / 2, h2 = h / 2, w4 = w / 4, h4 = h / 4;
  const Rect all{0, 0, w, h};

  switch (sub) {
    // Starts as a point in the centre and moves the edges apart: with w = 800 and n = 100 they
    // move 4 pixels per step, so 10 steps give 360..440 and 100 give 0..800.
    case 1: {
      const LD hx = FDiv(W / 2, n), hy = FDiv(H / 2, n);
      zoom(w2, h2, 0, 0, -hx, -hy, hx, hy, all);
      break;
    }
    case 2: zoom(0, 0, 0, 0, 0, 0, sw, sh, all); break;
    case 3: zoom(w, 0, 0, 0, -sw, 0, 0, sh, all); break;
    case 4: zoom(0, h, 0, 0, 0, -sh, sw, 0, all); break;
    case 5: zoom(w, h, 0, 0, -sw, -sh, 0, 0, all); break;
    // Cases 6 to 9 start with one dimension already at full size, so the picture unrolls from an
    // edge instead of growing out of a corner.
    case 6: zoom(0, 0, 0, h, 0, 0, sw, 0, all); break;
    case 7: zoom(0, 0, w, 0, 0, 0, 0, sh, all); break;
    case 8: zoom(w, 0, 0, h, -sw, 0, 0, 0, all); break;
    case 9: zoom(0, h, w, 0, 0, -sh, 0, 0, all); break;
    // The two source halves share the boundary w2, so an odd width loses no column: 801 splits
    // into 0..400 and 400..801.
    case 10:
      zoom(0, 0, 0, h, 0, 0, sw / 2, 0, Rect{0, 0, w2, h});
      zoom(w, 0, 0, h, -(sw / 2), 0, 0, 0, Rect{w2, 0, w, h});
      break;
    case 11:
      zoom(0, 0, w, 0, 0, 0, 0, sh / 2, Rect{0, 0, w, h2});
      zoom(0, h, w, 0, 0, -(sh / 2), 0, 0, Rect{0, h2, w, h});
      break;
    case 12: {
      const LD qx = FDiv(W / 4, n), qy = FDiv(H / 4, n);
      zoom(w4, h4, 0, 0, -qx, -qy, qx, qy, Rect{0, 0, w2, h2});
      zoom(w2 + w4, h4, 0, 0, -qx, -qy, qx, qy, Rect{w2, 0, w, h2});
      zoom(w4, h2 + h4, 0, 0, -qx, -qy, qx, qy, Rect{0, h2, w2, h});
      zoom(w2 + w4, h2 + h4, 0, 0, -qx, -qy, qx, qy, Rect{w2, h2, w, h});
      break;
    }
    default: break;
  }
  return p;
}

bool StepZooms(std::vector<TZoom>& zooms, const Bitmap32& newPicture, Bitmap32& work,
               const PiecePublisher& publish) {
  // Steps do not depend on drawing: stepping every piece first draws and
  // publishes the same as stepping each just before it draws.
  const bool more = AdvanceZooms(zooms);
  // Null bands: the stretch gets no worker threads here.
  DrawZooms(zooms, newPicture, work, publish, nullptr);
  return more;
}

void DrawZooms(const std::vector<TZoom>& zooms, const Bitmap32& newPicture, Bitmap32& work,
               const PiecePublisher& publish, RowBands* bands) {
  for (const TZoom& z : zooms) {
    StretchCopy(work, z.DestRect(), newPicture, z.SourceRect(), bands);
    // Source and destination are the same rectangle because the work buffer has the screen's
    // coordinates.
    publish(work, z.DestRect(), z.DestRect());
  }
}

bool AdvanceZooms(std::vector<TZoom>& zooms) {
  bool more = false;
  // Step comes before the || so that all pieces move, even once more is true.
  for (TZoom& z : zooms) more = z.Step() || more;
  return more;
}

bool NextStepCovers(const std::vector<TZoom>& zooms) {
  for (const TZoom& z : zooms) {
    // An empty rectangle has drawn nothing that would need covering.
    if (z.DestRect().IsEmpty()) continue;
    // Steps a copy, so the question leaves the real pieces where they are.
    TZoom next = z;
    next.Step();
    if (Intersect(next.DestRect(), z.DestRect()) != z.DestRect()) return false;
  }
  return true;
}

namespace {

class ZoomEffectFrames : public EffectFrames {
 public:
  ZoomEffectFrames(int sub, int w, int h, int n, const Bitmap32& newPicture, Bitmap32& work)
      : zooms_(MakeZoomPieces(sub, w, h, n, newPicture)), new_(newPicture), work_(work) {}
  FramePacing Pacing() const override { return FramePacing::StopAfterDrawing; }
  int FrameCount() const override { return count_; }
  void DrawFrame(int k, FrameSink& sink) override {
    AdvanceZooms(zooms_);
    // Every step stretches the whole picture anew: a frame that is not shown
    // and whose rectangles the next frame draws over again is only stepped.
    if (!sink.FrameShown() && k + 1 < count_ && NextStepCovers(zooms_)) return;
    DrawZooms(zooms_, new_, work_, [&sink](const Bitmap32&, const Rect& src, const Rect& dst) {
      sink.Publish(PublishKind::Work, src, dst);
    }, &bands_);
  }

 private:
  std::vector<TZoom> zooms_;
  RowBands bands_{RowBands::ForThisMachine()};
  const Bitmap32& new_;
  // Both bitmaps are held by reference and have to outlive this object.
  Bitmap32& work_;
  int count_ = PieceFrameCount(zooms_);
};

}  // namespace

EffectFramesPtr ZoomFrames(int sub, int w, int h, int n, const Bitmap32& newPicture, Bitmap32& work) {
  return std::make_unique<ZoomEffectFrames>(sub, w, h, n, newPicture, work);
}

}  // namespace glimmer
