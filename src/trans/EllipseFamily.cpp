// Effects 71..76: the new picture appears through a rounded rectangle that
// grows from the centre, shrinks toward it, or sweeps in from one side.
#include <algorithm>

#include "gfx/Arith.h"
#include "gfx/Region.h"
#include "trans/RegionEffects.h"
#include "trans/EffectFrames.h"

namespace glimmer {

namespace {

using Real = long double;

// Corner ellipse of the sweeps' second phase: shrinks by about 2 extent / n
// per frame until the corners are square. Products in the order
// (i - 0.9 n), times extent / n, times 2.
int ShrinkingCorner(int extent, int i, int n) {
  // With extent 100 and n 10, frame 12 gives (12 - 9) * 10 * 2 = 60 and leaves a corner of 40;
  // from frame 14 on the max holds it at 0.
  Real shrink = (static_cast<Real>(i) - 0.9L * n) * (static_cast<Real>(extent) / n) * 2;
  return std::max(0, extent - Ceil(shrink));
}

}  // namespace

// For n 30, sub-indexes 1 and 2 are done at frame 21, the first above 20, and 3 to 6 at frame 46,
// the first above 45. The sweeps need the extra frames to square their corners, which takes until
// about 1.4 n. An unknown sub-index is done at once, so the loop in EllipseFrameCount ends.
bool EllipseDone(int sub, int i, int n) {
  if (sub < 1 || sub > 6) return true;
  return sub <= 2 ? i > n / 1.5L : i > 1.5L * n;
}

RegionFrame EllipseRegionForFrame(int sub, int i, int w, int h, int n) {
  RequireDivisor(n);
  RegionFrame out;
  if (sub < 1 || sub > 6) {
    out.Done = true;
    return out;
  }
  out.Done = EllipseDone(sub, i, n);
  // Rounded up so that a sweep has crossed the picture by frame n: w 100 and n 30 give steps of 4,
  // while 3 would reach only 90.
  const int cw = Ceil(static_cast<Real>(w) / n);
  const int ch = Ceil(static_cast<Real>(h) / n);
  const Rect picture = SizeRect(w, h);
  const int cx = w / 2, cy = h / 2;

  if (sub == 2) {
    // "Ellipse In": everything outside a shrinking ellipse, from frame 0.
    const int l = Round(n / 1.5L - i);
    Region e = Region::RoundRect(MakeRect(cx - Mul32(l, cw), cy - Mul32(l, ch), cx + Mul32(l, cw), cy + Mul32(l, ch)),
                                 w, h);
    out.HasRegion = true;
    // Xor keeps what lies in exactly one of the two, so an ellipse inside the picture yields the
    // picture around it.
    out.R = e.Xor(Region::FromRect(picture));
    return out;
  }
  // The other effects open on the old picture: R stays empty and ShowGrowing copies nothing.
  if (i == 0) return out;

  const int icw = Mul32(i, cw), ich = Mul32(i, ch);
  Region r;
  Rect clip = picture;
  switch (sub) {
    case 1:
      r = Region::RoundRect(MakeRect(cx - icw, cy - ich, cx + icw, cy + ich), w, h);
      break;
    case 3:
      // The rectangle is centred on the left edge, so its right half is the advancing front. Once
      // icw passes w it stops growing and only its corners shrink.
      r = icw <= w ? Region::RoundRect(MakeRect(-icw, 0, icw, h + 1), w, h)
                   : Region::RoundRect(MakeRect(-w, 0, w, h + 1), ShrinkingCorner(w, i, n), ShrinkingCorner(h, i, n));
      break;
    case 4:
      r = icw <= w ? Region::RoundRect(MakeRect(w - std::min(w, icw), 0, w + icw, h + 1), w, h)
                   : Region::RoundRect(MakeRect(0, 0, 2 * w, h + 1), ShrinkingCorner(w, i, n),
                                       ShrinkingCorner(h, i, n));
      break;
    case 5: {
      // Works with H + 1 rows throughout.
      const int h1 = h + 1;
      const int c1 = Ceil(static_cast<Real>(h1) / n);
      const int ic1 = Mul32(i, c1);
      r = ic1 <= h1 ? Region::RoundRect(MakeRect(0, -ic1, w + 1, std::min(h1, ic1)), w, h1)
                    : Region::RoundRect(MakeRect(0, -h1, w + 1, h1), ShrinkingCorner(w, i, n),
                                        ShrinkingCorner(h1, i, n));
      clip = SizeRect(w, h1);
      break;
    }
    case 6:
      r = ich <= h ? Region::RoundRect(MakeRect(0, h - std::min(h, ich), w + 1, h + ich), w, h)
                   : Region::RoundRect(MakeRect(0, 0, w + 1, 2 * h), ShrinkingCorner(w, i, n),
                                       ShrinkingCorner(h, i, n));
      break;
  }
  out.HasRegion = true;
  out.R = r.Clip(clip);
  return out;
}

int EllipseFrameCount(int sub, int n) {
  RequireDivisor(n);
  int i = 0;
  while (!EllipseDone(sub, i, n)) ++i;
  // The frame that is done is drawn too, hence one more than its index: 22 frames for sub-index 1
  // and n 30.
  return i + 1;
}

namespace {

class EllipseEffectFrames : public RegionFrames {
 public:
  EllipseEffectFrames(int sub, int w, int h, int n, const FramePictures& pictures)
      : RegionFrames(pictures), sub_(sub), w_(w), h_(h), n_(n), count_(EllipseFrameCount(sub, n)) {}
  int FrameCount() const override { return count_; }
  // ShowGrowing suits sub-index 2 as well, since the area outside a shrinking ellipse grows.
  void DrawFrame(int k, FrameSink& sink) override { ShowGrowing(EllipseRegionForFrame(sub_, k, w_, h_, n_).R, sink); }

 private:
  int sub_, w_, h_, n_, count_;
};

}  // namespace

EffectFramesPtr EllipseFrames(int sub, int w, int h, int n, const FramePictures& pictures) {
  return std::make_unique<EllipseEffectFrames>(sub, w, h, n, pictures);
}

}  // namespace glimmer
