// Effects 69 and 70: a centred box with the picture's proportions grows from
// the middle showing the new picture ("Box Out"), or shrinks to the middle
// keeping the old one inside ("Box In").
#include "gfx/Arith.h"
#include "gfx/Region.h"
#include "trans/RegionEffects.h"
#include "trans/EffectFrames.h"

namespace glimmer {

namespace {

struct BoxGeometry {
  int s, cx, cy;
  double ratio;  // kept as a 64-bit double; the product with f is extended
};

BoxGeometry BoxGeometryFor(int w, int h, int n) {
  BoxGeometry g;
  g.s = BoxStep(w, n);
  RequireDivisor(w);
  g.ratio = static_cast<double>(static_cast<long double>(h) / w);
  g.cx = w / 2;
  g.cy = h / 2;
  return g;
}

Rect BoxFor(const BoxGeometry& g, int f) {
  const int gy = Round(static_cast<long double>(f) * static_cast<long double>(g.ratio));
  return MakeRect(g.cx - f, g.cy - gy, g.cx + f, g.cy + gy);
}

}  // namespace

int BoxStep(int w, int n) {
  RequireDivisor(n);
  const int s = w / n;
  return s == 0 ? 1 : s;
}

std::vector<Rect> BoxOutRects(int w, int h, int n) {
  const BoxGeometry g = BoxGeometryFor(w, h, n);
  std::vector<Rect> out;
  for (int f = g.s; f < g.cx + g.s; f += g.s) out.push_back(BoxFor(g, f));
  return out;
}

std::vector<Rect> BoxInRects(int w, int h, int n) {
  const BoxGeometry g = BoxGeometryFor(w, h, n);
  std::vector<Rect> out;
  for (int f = g.cx; f > 0; f -= g.s) out.push_back(BoxFor(g, f));
  return out;
}

namespace {

// Each frame is the new picture with the old one inside the box.
class BoxInEffectFrames : public EffectFrames {
 public:
  BoxInEffectFrames(int w, int h, int n, const FramePictures& pictures)
      : boxes_(BoxInRects(w, h, n)), whole_(SizeRect(w, h)), p_(pictures) {}
  FramePacing Pacing() const override { return FramePacing::StopBeforeFrame; }
  int FrameCount() const override { return static_cast<int>(boxes_.size()); }
  void DrawFrame(int k, FrameSink& sink) override {
    const Rect& box = boxes_[k];
    if (k == 0) {
      CopyRect(p_.Work, 0, 0, p_.New, whole_);
      CopyRect(p_.Work, box.Left, box.Top, p_.Old, box);
      sink.Publish(PublishKind::Work, whole_, whole_);
      return;
    }
    // The boxes only shrink, so after the first frame only the strips
    // between the previous box and this one change: copying the new
    // picture there gives the same buffer as the two whole-picture draws.
    const Region strips = Region::FromRect(boxes_[k - 1]).Subtract(Region::FromRect(box)).Clip(whole_);
    CopyThroughRegion(p_.Work, p_.New, strips);
    sink.PublishWorkChanged(whole_, strips);
  }

 private:
  std::vector<Rect> boxes_;
  Rect whole_;
  FramePictures p_;
};

}  // namespace

EffectFramesPtr BoxOutFrames(int w, int h, int n) { return NewRectFrames(BoxOutRects(w, h, n)); }

EffectFramesPtr BoxInFrames(int w, int h, int n, const FramePictures& pictures) {
  return std::make_unique<BoxInEffectFrames>(w, h, n, pictures);
}

}  // namespace glimmer
