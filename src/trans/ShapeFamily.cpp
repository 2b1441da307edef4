// Effects 77..95: the new picture is revealed through unions of triangles
// (diagonal unfolds, propellers, clocks, a star, a window washer, a grid of
// triangles, quarter clocks, diamonds). Frames accumulate: nothing revealed
// is covered again.
#include <cmath>

#include "gfx/Arith.h"
#include "gfx/Region.h"
#include "trans/RegionEffects.h"
#include "trans/EffectFrames.h"

namespace glimmer {

namespace {

using Real = long double;
constexpr Real kHalfPi = 1.570796326794896619231321691639751442L;

// Ceil(numerator / n), the numerator a 32-bit integer product, the division
// in extended precision.
int CeilOver(int numerator, int n) { return Ceil(static_cast<Real>(numerator) / n); }

// Growth steps of shape 11, half of n rounded up: n = 9 gives 5.
int TrianglesCount(int n) { return Ceil(static_cast<Real>(n) / 2); }

}  // namespace

std::vector<int> ShapeFrameSteps(int k, int n) {
  std::vector<int> steps;
  const int count = TrianglesCount(n);
  for (int i = 0; i <= n; ++i) {
    // Raising i inside the loop both records step n + 1 and ends the loop. For n = 10 the count is
    // 5, so the steps are 0 to 5 and then 11.
    if (k == 11 && i > count) i = n + 1;
    steps.push_back(i);
  }
  return steps;
}

std::vector<Triangle> ShapeTriangles(int k, int i, int w, int h, int n) {
  // Needed before the divisions below, which run in floating point and would not throw on 0
  // themselves.
  RequireDivisor(n);
  const int W = w, H = h;
  const int cx = W / 2, cy = H / 2;
  const Point M{cx, cy};
  // A and B grow to the full W and H at i = n, A2 and B2 to twice that, because a single corner
  // triangle needs double legs to cover the whole picture. With W = 100, n = 10 and i = 5, A is 50
  // and A2 is 100.
  const int A = CeilOver(Mul32(i, W), n), B = CeilOver(Mul32(i, H), n);
  const int A2 = CeilOver(Mul32(Mul32(2, i), W), n), B2 = CeilOver(Mul32(Mul32(2, i), H), n);
  auto T = [](Point p, Point q, Point r) { return Triangle{p, q, r}; };

  switch (k) {
    case 1: return {T({0, 0}, {0, B2}, {A2, 0})};
    case 2: return {T({W, 0}, {W, B2}, {W - A2, 0})};
    case 3: return {T({W, H}, {W, H - B2}, {W - A2, H})};
    case 4: return {T({0, H}, {0, H - B2}, {A2, H})};
    // Each side of the picture is the base of one triangle with its tip at the centre, so at i = n
    // the four cover everything. Here the bases grow clockwise, in case 6 the other way round.
    case 5:
      return {T({0, 0}, M, {A, 0}), T({0, H}, M, {0, H - B}), T({W, H}, M, {W - A, H}), T({W, 0}, M, {W, B})};
    case 6:
      return {T({W, 0}, M, {W - A, 0}), T({0, 0}, M, {0, B}), T({0, H}, M, {A, H}), T({W, H}, M, {W, H - B})};
    case 7:
    case 8: {
      // The quarter comes from floating comparisons with n/4, n/2, 3n/4.
      const Real q1 = static_cast<Real>(n) / 4, q2 = static_cast<Real>(n) / 2;
      const Real q3 = static_cast<Real>(Mul32(3, n)) / 4;
      const Real ri = i;
      // (i - start), times 4, times the extent, over n, in that order.
      auto part = [&](Real start, int extent) { return Ceil((ri - start) * 4 * extent / n); };
      // Only the current side's triangle is returned, as the finished sides are already on show. A
      // step on a limit still belongs to the earlier side and fills it: with n = 8, i = 2 gives 4
      // * 2 * W / 8 = W. At i = 3 the next side has (3 - 2) * 4 * H / 8, half of H.
      if (k == 7) {
        if (ri <= q1) return {T({0, 0}, M, {CeilOver(Mul32(Mul32(4, i), W), n), 0})};
        if (ri <= q2) return {T({W, 0}, M, {W, part(q1, H)})};
        if (ri <= q3) return {T({W, H}, M, {W - part(q2, W), H})};
        return {T({0, H}, M, {0, H - part(q3, H)})};
      }
      if (ri <= q1) return {T({0, 0}, M, {0, CeilOver(Mul32(Mul32(4, i), H), n)})};
      if (ri <= q2) return {T({0, H}, M, {part(q1, W), H})};
      if (ri <= q3) return {T({W, H}, M, {W, H - part(q2, H)})};
      return {T({W, 0}, M, {W - part(q3, W), 0})};
    }
    case 9: {
      // The angle jumps by one radian per frame; both y offsets are by cx,
      // x scaled by H and y by W.
      const Real a = i;
      // The radii grow from 0 at step 0 to H across and W down at step n; Q sits a quarter turn
      // from P.
      const Real rx = static_cast<Real>(Mul32(i, H)) / n, ry = static_cast<Real>(Mul32(i, W)) / n;
      Point P{Round(std::cos(a) * rx) + cx, Round(std::sin(a) * ry) + cx};
      Point Q{Round(std::cos(a + kHalfPi) * rx) + cx, Round(std::sin(a + kHalfPi) * ry) + cx};
      return {T(M, P, Q)};
    }
    // The free tips run along one diagonal in opposite directions, and at i = n each triangle is
    // half of the picture.
    case 10: return {T({0, 0}, {0, H}, {A, H - B}), T({W, H}, {W, 0}, {W - A, B})};
    case 11: {
      const int count = TrianglesCount(n);
      // n = -1 passes the check at the top and still rounds up to a count of 0.
      RequireDivisor(count);
      // At i = count the legs are a third of the picture, twice the grid spacing of a sixth, which
      // a triangle needs to cover its whole cell.
      const int lx = Ceil((static_cast<Real>(Mul32(i, W)) / count) / 3);
      const int ly = Ceil((static_cast<Real>(Mul32(i, H)) / count) / 3);
      std::vector<Triangle> out{T({0, 0}, {0, ly}, {lx, 0})};
      // Points with j or m equal to 6 lie on the right or bottom edge; their triangles fall
      // outside the picture, where DrawFrame clips them.
      for (int j = 0; j <= 6; ++j)
        for (int m = 0; m <= 6; ++m) {
          const int gx = Mul32(j, W) / 6, gy = Mul32(m, H) / 6;
          out.push_back(T({gx, gy}, {gx, gy + ly}, {gx + lx, gy}));
        }
      return out;
    }
    case 12:
    case 13:
    case 14:
    case 15: {
      // The hand's tip runs along the far edges; u and v are this and the
      // previous frame's distance along them.
      const int wh = W + H;
      const Real r = static_cast<Real>(Mul32(i, wh)) / n;
      const int u = Ceil(r);
      const int v = CeilOver(Mul32(i - 1, wh), n);
      const int edge = (k == 12 || k == 14) ? W : H;
      const int past = Ceil(r - edge);
      // The turning frame is the one in which the tip passes the corner; it completes the first
      // half, which would otherwise keep an uncovered sliver. With k = 12, W = 100, H = 50 and n =
      // 10, step 6 has u = 90, step 7 has u = 105 and v = 90, and step 8 continues on the second
      // edge with past = 20.
      const bool phase1 = u <= edge, turning = !phase1 && v <= edge;
      switch (k) {
        case 12:
          if (phase1) return {T({0, 0}, {0, H}, {u, 0})};
          if (turning) return {T({0, 0}, {0, H}, {W, 0})};
          return {T({W, 0}, {0, H}, {W, past})};
        case 13:
          if (phase1) return {T({W, H}, {0, H}, {W, H - u})};
          if (turning) return {T({0, H}, {W, H}, {W, 0})};
          return {T({W, 0}, {0, H}, {W - past, 0})};
        case 14:
          if (phase1) return {T({W, H}, {W, 0}, {W - u, H})};
          if (turning) return {T({W, H}, {W, 0}, {0, H})};
          return {T({0, H}, {W, 0}, {0, H - past})};
        default:
          if (phase1) return {T({0, 0}, {W, 0}, {0, u})};
          if (turning) return {T({W, 0}, {0, 0}, {0, H})};
          return {T({0, H}, {W, 0}, {past, H})};
      }
    }
    case 16:
      return {T({0, 0}, {0, B}, {A, 0}), T({W, 0}, {W, B}, {W - A, 0}), T({W, H}, {W, H - B}, {W - A, H}),
              T({0, H}, {0, H - B}, {A, H})};
    // A and B run to the full size because a diamond around the centre reaches the picture's
    // corners only when its half-axes equal W and H.
    case 17:
      return {T(M, {cx, cy - B}, {cx - A, cy}), T(M, {cx, cy - B}, {cx + A, cy}), T(M, {cx, cy + B}, {cx + A, cy}),
              T(M, {cx, cy + B}, {cx - A, cy})};
    // Two opposite corners are enough: at i = n both hypotenuses lie on the same diagonal.
    case 18: return {T({0, 0}, {0, B}, {A, 0}), T({W, H}, {W, H - B}, {W - A, H})};
    case 19: return {T({W, 0}, {W, B}, {W - A, 0}), T({0, H}, {0, H - B}, {A, H})};
    default: return {};
  }
}

Region ShapeRegionForFrame(int k, int i, int w, int h, int n) {
  const std::vector<Triangle> triangles = ShapeTriangles(k, i, w, h, n);
  std::vector<Region> parts;
  parts.reserve(triangles.size());
  for (const Triangle& t : triangles) parts.push_back(Region::Polygon({t[0], t[1], t[2]}, PolyFillMode::Winding));
  return Region::UnionAll(parts);
}

namespace {

// Maps frames to steps through a list built once, since the two differ for shape 11: with n = 10
// its seventh frame draws step 11.
class ShapeEffectFrames : public RegionFrames {
 public:
  ShapeEffectFrames(int sub, int w, int h, int n, const FramePictures& pictures)
      : RegionFrames(pictures), sub_(sub), w_(w), h_(h), n_(n), steps_(ShapeFrameSteps(sub, n)) {}
  // With n = 0 the list still holds step 0, so one frame is counted and drawing it throws.
  int FrameCount() const override { return static_cast<int>(steps_.size()); }
  // Only the region's pixels inside the picture are copied.
  void DrawFrame(int k, FrameSink& sink) override {
    ShowGrowing(ShapeRegionForFrame(sub_, steps_[k], w_, h_, n_).Clip(SizeRect(w_, h_)), sink);
  }

 private:
  int sub_, w_, h_, n_;
  std::vector<int> steps_;
};

}  // namespace

EffectFramesPtr ShapeFrames(int sub, int w, int h, int n, const FramePictures& pictures) {
  return std::make_unique<ShapeEffectFrames>(sub, w, h, n, pictures);
}

}  // namespace glimmer
