// Spans of small polygons for the background painter.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "gfx/Geometry.h"

namespace glimmer {

// The spans of a small polygon (up to four corners) under the winding rule,
// row by row, with exactly the pixels Region::Polygon gives (a pixel is in
// when its centre is), but stepping each edge's crossing incrementally and
// without allocating: the gradients fill over a thousand such shapes.
class PolygonSpans {
 public:
  explicit PolygonSpans(std::initializer_list<Point> points) {
    const Point* p = points.begin();
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
      const Point& a = p[i];
      const Point& b = p[(i + 1) % n];
      if (a.Y == b.Y) continue;
      Edge e = a.Y < b.Y ? Edge{a.X, a.Y, b.X, b.Y, 1} : Edge{b.X, b.Y, a.X, a.Y, -1};
      edges_[count_++] = e;
      minY_ = std::min<int64_t>(minY_, e.y0);
      maxY_ = std::max<int64_t>(maxY_, e.y1);
    }
  }

  // Calls f(y, x0, x1) for every span, rows in increasing order.
  template <typename F>
  void ForEach(int64_t clipTop, int64_t clipBottom, F&& f) {
    if (count_ == 0) return;
    const int64_t top = std::max(minY_, clipTop), bottom = std::min(maxY_, clipBottom);
    // Crossing of row y: CeilDiv((2 x0 - 1) dy + (2 (y - y0) + 1)(x1 - x0), 2 dy),
    // kept as quotient and remainder and stepped by 2 (x1 - x0) per row.
    struct Stepper {
      int64_t q, r, d, stepQ, stepR;
      void Start(const Edge& e, int64_t y) {
        const int64_t dy = e.y1 - e.y0;
        d = 2 * dy;
        const int64_t num = (2 * e.x0 - 1) * dy + (2 * (y - e.y0) + 1) * (e.x1 - e.x0) + d - 1;
        q = FloorDivide(num, d);
        r = num - q * d;
        const int64_t step = 2 * (e.x1 - e.x0);
        stepQ = FloorDivide(step, d);
        stepR = step - stepQ * d;
      }
      void Next() {
        q += stepQ;
        r += stepR;
        if (r >= d) {
          r -= d;
          ++q;
        }
      }
    };
    Stepper steppers[kMaxEdges];
    bool started[kMaxEdges] = {};
    for (int64_t y = top; y < bottom; ++y) {
      struct Crossing {
        int64_t x;
        int dir;
      } xs[kMaxEdges];
      int n = 0;
      for (int i = 0; i < count_; ++i) {
        const Edge& e = edges_[i];
        if (e.y0 > y || e.y1 <= y) continue;
        if (!started[i]) {
          steppers[i].Start(e, y);
          started[i] = true;
        }
        xs[n++] = Crossing{steppers[i].q, e.dir};
        steppers[i].Next();
      }
      for (int i = 1; i < n; ++i) {
        for (int j = i; j > 0 && xs[j].x < xs[j - 1].x; --j) std::swap(xs[j], xs[j - 1]);
      }
      int winding = 0;
      bool open = false;
      int64_t spanStart = 0, spanEnd = 0;
      for (int j = 0; j + 1 < n; ++j) {
        winding += xs[j].dir;
        const int64_t x0 = xs[j].x, x1 = xs[j + 1].x;
        if (winding == 0 || x0 >= x1) continue;
        if (open && spanEnd >= x0) {
          spanEnd = std::max(spanEnd, x1);
        } else {
          if (open) f(y, spanStart, spanEnd);
          open = true;
          spanStart = x0;
          spanEnd = x1;
        }
      }
      if (open) f(y, spanStart, spanEnd);
    }
  }

 private:
  static constexpr int kMaxEdges = 4;
  struct Edge {
    int64_t x0, y0, x1, y1;
    int dir;
  };
  static int64_t FloorDivide(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
  }
  Edge edges_[kMaxEdges];
  int count_ = 0;
  int64_t minY_ = INT64_MAX, maxY_ = INT64_MIN;
};

}  // namespace glimmer
