// Effects 69 and 70: a centred box with the picture's proportions grows from
// the middle showing the new picture ("Box Out"), or shrinks to the middle
// keeping the old one inside ("Box In").
#include "gfx/Arith.h"
#include "gfx/Region.h"
#include "trans/RegionEffects.h"
#include "trans/TransThread.h"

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

void TTransThread::BoxOutEffect(TransTarget& target, Bitmap32& picture, int w, int h, int delay) {
  (void)target, (void)picture, (void)delay;
  const std::vector<Rect> boxes = BoxOutRects(w, h, Steps());
  for (const Rect& box : boxes) {
    if (Aborted()) break;
    FrameStart();
    SrcRect = DstRect = box;
    ShowNewRect();
    FrameWait();
  }
}

void TTransThread::BoxInEffect(TransTarget& target, Bitmap32& picture, int w, int h, int delay) {
  (void)target, (void)delay;
  const std::vector<Rect> boxes = BoxInRects(w, h, Steps());
  const Rect whole = SizeRect(w, h);
  // Each frame is the new picture with the old one inside the box. The boxes
  // only shrink, so after the first frame only the strips between the
  // previous box and this one change: copying the new picture there gives
  // the same buffer as the two whole-picture draws.
  bool first = true;
  Rect previous;
  for (const Rect& box : boxes) {
    if (Aborted()) break;
    FrameStart();
    if (first) {
      CopyRect(WorkBuffer, 0, 0, picture, whole);
      CopyRect(WorkBuffer, box.Left, box.Top, OldPicture, box);
      first = false;
    } else {
      CopyThroughRegion(WorkBuffer, picture, Region::FromRect(previous).Subtract(Region::FromRect(box)).Clip(whole));
    }
    previous = box;
    SrcRect = DstRect = whole;
    ShowWorkRect();
    FrameWait();
  }
}

}  // namespace glimmer
