// The one polygon scan converter: spans of polygons row by row, a pixel in
// when its centre is. Regions, the shape effects and the background
// painter's gradients all fill through it.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "gfx/Arith.h"
#include "gfx/Geometry.h"

namespace glimmer {

// Each edge's crossing is stepped incrementally, in exact integers, row
// after row; the gradients fill over a thousand shapes per picture.
//
// One edge's pixel crossing row after row: the first pixel whose centre lies
// at or right of the edge from (x0, y0) to (x1, y1), y0 < y1, sampled at
// y + 0.5, i.e. CeilDiv((2 x0 - 1) dy + (2 (y - y0) + 1)(x1 - x0), 2 dy),
// kept as quotient and remainder and stepped by 2 (x1 - x0) per row.
struct EdgeStepper {
  int64_t q, r, d, stepQ, stepR;

  void Start(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t y) {
    const int64_t dy = y1 - y0;
    d = 2 * dy;
    const int64_t num = (2 * x0 - 1) * dy + (2 * (y - y0) + 1) * (x1 - x0) + d - 1;
    q = FloorDiv<int64_t>(num, d);
    r = num - q * d;
    const int64_t step = 2 * (x1 - x0);
    stepQ = FloorDiv<int64_t>(step, d);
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

// The spans of a polygon that every row crosses at most once on each side:
// a top corner, a bottom corner and one corner between them on each side
// (a triangle repeats a corner). Each row has one crossing per side, so its
// span is what lies between the two, as the winding rule gives too, with
// the same pixels as Region::Polygon.
class MonotoneSpans {
 public:
  // Corners in outline order, at most four; more are ignored.
  MonotoneSpans(const Point* p, size_t n) {
    n = std::min<size_t>(n, 4);
    if (n < 3) return;
    int64_t minY = p[0].Y, maxY = p[0].Y;
    for (size_t i = 1; i < n; ++i) {
      minY = std::min<int64_t>(minY, p[i].Y);
      maxY = std::max<int64_t>(maxY, p[i].Y);
    }
    // A top corner and a bottom corner that split the outline into two
    // sides; each side's corners lie between them in height.
    size_t top = n, bottom = n;
    for (size_t i = 0; i < n && top == n; ++i) {
      if (p[i].Y != minY) continue;
      if (n == 3) {
        for (size_t j = 0; j < n; ++j) {
          if (j != i && p[j].Y == maxY) bottom = j;
        }
        if (bottom != n) top = i;
      } else if (p[(i + 2) % n].Y == maxY) {
        top = i;
        bottom = (i + 2) % n;
      }
    }
    if (top == n) return;  // not of this kind
    const Point t = p[top], b = p[bottom];
    const Point a = p[(top + 1) % n], c = p[(top + n - 1) % n];
    Point mid[2] = {a, c};
    if (n == 3) {
      mid[0] = (top + 1) % n == bottom ? b : a;
      mid[1] = (top + n - 1) % n == bottom ? b : c;
    }
    for (const Point& m : mid) {
      if (m.Y < t.Y || m.Y > b.Y) return;
    }
    top_ = t.Y;
    bottom_ = b.Y;
    for (int s = 0; s < 2; ++s) sides_[s] = Side{t, mid[s], b, {}, {}};
    valid_ = true;
  }

  bool Valid() const { return valid_; }
  int64_t Top() const { return top_; }
  int64_t Bottom() const { return bottom_; }

  // Sets up the crossings of row `first`; Row must then be called for every
  // row from there on, in order, as it steps the edges on to the next row.
  void StartAt(int64_t first) {
    for (Side& s : sides_) {
      if (s.mid.Y > s.top.Y) s.upper.Start(s.top.X, s.top.Y, s.mid.X, s.mid.Y, std::max<int64_t>(first, s.top.Y));
      if (s.bottom.Y > s.mid.Y)
        s.lower.Start(s.mid.X, s.mid.Y, s.bottom.X, s.bottom.Y, std::max<int64_t>(first, s.mid.Y));
    }
  }

  // The span [x0, x1) of row y, empty when x0 >= x1.
  void Row(int64_t y, int64_t& x0, int64_t& x1) {
    const int64_t a = sides_[0].Cross(y), b = sides_[1].Cross(y);
    x0 = std::min(a, b);
    x1 = std::max(a, b);
  }

 private:
  struct Side {
    Point top, mid, bottom;
    EdgeStepper upper, lower;
    int64_t Cross(int64_t y) {
      if (y < mid.Y) {
        const int64_t x = upper.q;
        upper.Next();
        return x;
      }
      const int64_t x = lower.q;
      lower.Next();
      return x;
    }
  };
  Side sides_[2];
  int64_t top_ = 0, bottom_ = 0;
  bool valid_ = false;
};

// Any polygon under the winding or the alternate rule. Up to four edges
// (the gradients' shapes) live in the object itself, so building one does
// not allocate; more go to the heap.
class PolygonSpans {
 public:
  explicit PolygonSpans(std::initializer_list<Point> points) : PolygonSpans(points.begin(), points.size()) {}

  PolygonSpans(const Point* p, size_t n, bool winding = true) : winding_(winding), onHeap_(n > kInline) {
    if (onHeap_) {
      heapEdges_.resize(n);
      heapSteppers_.resize(n);
      heapCrossings_.resize(n);
    }
    Edge* edges = Edges();
    for (size_t i = 0; i < n; ++i) {
      const Point& a = p[i];
      const Point& b = p[(i + 1) % n];
      if (a.Y == b.Y) continue;
      const Edge e = a.Y < b.Y ? Edge{a.X, a.Y, b.X, b.Y, 1} : Edge{b.X, b.Y, a.X, a.Y, -1};
      edges[count_++] = e;
      minY_ = std::min<int64_t>(minY_, e.y0);
      maxY_ = std::max<int64_t>(maxY_, e.y1);
    }
  }

  // Rows [Top, Bottom) hold the shape; empty when Top >= Bottom.
  int64_t Top() const { return minY_; }
  int64_t Bottom() const { return maxY_; }

  // Calls f(y, x0, x1) for every span, rows in increasing order.
  template <typename F>
  void ForEach(int64_t clipTop, int64_t clipBottom, F&& f) {
    if (count_ == 0) return;
    const int64_t top = std::max(minY_, clipTop), bottom = std::min(maxY_, clipBottom);
    if (top >= bottom) return;
    StartAt(top);
    for (int64_t y = top; y < bottom; ++y) Row(y, f);
  }

  // Sets up the crossings of row `first`; Row must then be called for every
  // row from there on, in order, as it steps the edges on to the next row.
  void StartAt(int64_t first) {
    const Edge* edges = Edges();
    EdgeStepper* steppers = Steppers();
    for (int i = 0; i < count_; ++i) {
      const Edge& e = edges[i];
      steppers[i].Start(e.x0, e.y0, e.x1, e.y1, std::max(first, e.y0));
    }
  }

  // Calls f(y, x0, x1) for the spans of row y.
  template <typename F>
  void Row(int64_t y, F&& f) {
    Crossing inlineXs[kInline];
    Crossing* xs = onHeap_ ? heapCrossings_.data() : inlineXs;
    const Edge* edges = Edges();
    EdgeStepper* steppers = Steppers();
    int n = 0;
    for (int i = 0; i < count_; ++i) {
      const Edge& e = edges[i];
      if (e.y0 > y || e.y1 <= y) continue;
      xs[n++] = Crossing{steppers[i].q, e.dir};
      steppers[i].Next();
    }
    if (n == 2) {
      // The usual case: a closed outline crosses a row in opposite directions.
      const int64_t x0 = std::min(xs[0].x, xs[1].x), x1 = std::max(xs[0].x, xs[1].x);
      if (x0 < x1) f(y, x0, x1);
      return;
    }
    for (int i = 1; i < n; ++i) {
      for (int j = i; j > 0 && xs[j].x < xs[j - 1].x; --j) std::swap(xs[j], xs[j - 1]);
    }
    int winding = 0;
    bool open = false;
    int64_t spanStart = 0, spanEnd = 0;
    for (int j = 0; j + 1 < n; ++j) {
      winding += winding_ ? xs[j].dir : 1;
      const bool inside = winding_ ? winding != 0 : (winding & 1) != 0;
      const int64_t x0 = xs[j].x, x1 = xs[j + 1].x;
      if (!inside || x0 >= x1) continue;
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

 private:
  static constexpr size_t kInline = 4;
  struct Edge {
    int64_t x0, y0, x1, y1;
    int dir;
  };
  struct Crossing {
    int64_t x;
    int dir;
  };
  Edge* Edges() { return onHeap_ ? heapEdges_.data() : inline_; }
  EdgeStepper* Steppers() { return onHeap_ ? heapSteppers_.data() : steppers_; }

  Edge inline_[kInline];
  EdgeStepper steppers_[kInline];
  std::vector<Edge> heapEdges_;
  std::vector<EdgeStepper> heapSteppers_;
  std::vector<Crossing> heapCrossings_;
  int count_ = 0;
  bool winding_ = true;
  bool onHeap_ = false;
  int64_t minY_ = INT64_MAX, maxY_ = INT64_MIN;
};

}  // namespace glimmer
