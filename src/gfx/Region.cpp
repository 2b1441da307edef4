#include "gfx/Region.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/PolygonSpans.h"

namespace glimmer {

namespace {

Rect Normalised(const Rect& r) {
  return Rect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
              std::max(r.Top, r.Bottom)};
}

// Pixels in row t (0 <= t < eh) of the ellipse inscribed in an ew x eh box.
// A pixel is inside when its centre is inside the ellipse. In doubled
// coordinates relative to the box centre, X2 = 2x + 1 - ew and Y2 = 2t + 1 - eh,
// the test is X2^2 eh^2 + Y2^2 ew^2 <= ew^2 eh^2: exact integers, so every row
// is symmetric about the vertical axis and row t mirrors row eh - 1 - t.
int EllipseRowCount(int64_t ew, int64_t eh, int64_t t) {
  using i128 = __int128;
  const int64_t y2 = 2 * t + 1 - eh;
  const i128 limit = static_cast<i128>(ew) * ew * (static_cast<i128>(eh) * eh - static_cast<i128>(y2) * y2);
  const i128 eh2 = static_cast<i128>(eh) * eh;
  // Largest m >= 0 with m^2 eh^2 <= limit.
  int64_t m = static_cast<int64_t>(std::sqrt(static_cast<long double>(limit)) / eh);
  while (m > 0 && static_cast<i128>(m) * m * eh2 > limit) --m;
  while (static_cast<i128>(m + 1) * (m + 1) * eh2 <= limit) ++m;
  // |X2| takes the values of ew - 1's parity up to ew - 1.
  int64_t k = std::min(m, ew - 1);
  if ((k - (ew - 1)) % 2 != 0) --k;
  return k < 0 ? 0 : static_cast<int>(k + 1);
}

// Calls f(y, first, last) once per row present in the sorted span list;
// [first, last) are the row's spans.
struct RowCursor {
  const Span* p;
  const Span* end;
  bool Done() const { return p == end; }
  int Y() const { return p->Y; }
  const Span* TakeRow(const Span** rowEnd) {
    const Span* first = p;
    int y = p->Y;
    while (p != end && p->Y == y) ++p;
    *rowEnd = p;
    return first;
  }
};

// Boolean combination of two rows of disjoint, non-touching, sorted spans.
template <class Op>
void CombineRow(int y, const Span* a, const Span* aEnd, const Span* b, const Span* bEnd, Op op,
                std::vector<Span>& out) {
  // Boundaries of a row alternate X0, X1, X0, X1, ... and strictly increase;
  // the parity of the number passed says whether we are inside.
  const int na = static_cast<int>(aEnd - a) * 2, nb = static_cast<int>(bEnd - b) * 2;
  int ia = 0, ib = 0;
  bool in = false;
  int start = 0;
  auto bound = [](const Span* s, int i) { return (i & 1) ? s[i >> 1].X1 : s[i >> 1].X0; };
  while (ia < na || ib < nb) {
    int xa = ia < na ? bound(a, ia) : INT_MAX;
    int xb = ib < nb ? bound(b, ib) : INT_MAX;
    int x = std::min(xa, xb);
    if (xa == x) ++ia;
    if (xb == x) ++ib;
    bool now = op((ia & 1) != 0, (ib & 1) != 0);
    if (now != in) {
      if (now) {
        start = x;
      } else {
        out.push_back(Span{y, start, x});
      }
      in = now;
    }
  }
}

template <class Op>
Region::SpanList Combine(const std::vector<Span>& A, const std::vector<Span>& B, Op op, bool keepA,
                         bool keepB) {
  Region::SpanList out;
  out.reserve(A.size() + B.size());
  RowCursor ca{A.data(), A.data() + A.size()};
  RowCursor cb{B.data(), B.data() + B.size()};
  while (!ca.Done() || !cb.Done()) {
    if (cb.Done() || (!ca.Done() && ca.Y() < cb.Y())) {
      const Span* e;
      const Span* s = ca.TakeRow(&e);
      if (keepA) out.insert(out.end(), s, e);
    } else if (ca.Done() || cb.Y() < ca.Y()) {
      const Span* e;
      const Span* s = cb.TakeRow(&e);
      if (keepB) out.insert(out.end(), s, e);
    } else {
      int y = ca.Y();
      const Span *ae, *be;
      const Span* as = ca.TakeRow(&ae);
      const Span* bs = cb.TakeRow(&be);
      CombineRow(y, as, ae, bs, be, op, out);
    }
  }
  return out;
}

}  // namespace

Region Region::FromSpans(SpanList spans) {
  Region r;
  r.spans_ = std::move(spans);
  return r;
}

Region Region::FromRect(const Rect& rect) {
  Rect r = Normalised(rect);
  Region out;
  if (r.IsEmpty()) return out;
  out.spans_.reserve(r.Height());
  for (int y = r.Top; y < r.Bottom; ++y) out.spans_.push_back(Span{y, r.Left, r.Right});
  return out;
}

Region Region::RoundRect(const Rect& rect, int ellipseW, int ellipseH) {
  Rect r = Normalised(rect);
  Region out;
  if (r.IsEmpty()) return out;
  const int w = r.Width(), h = r.Height();
  const int ew = std::min(std::abs(ellipseW), w);
  const int eh = std::min(std::abs(ellipseH), h);
  if (ew == 0 || eh == 0) return FromRect(r);
  // Inset of each corner row from the rectangle's sides; the top eh div 2
  // rows use the corner ellipse's top half, the bottom rows mirror them.
  const int cornerRows = eh / 2;
  std::vector<int> inset(cornerRows);
  for (int t = 0; t < cornerRows; ++t) inset[t] = (ew - EllipseRowCount(ew, eh, t)) / 2;
  out.spans_.reserve(h);
  for (int t = 0; t < h; ++t) {
    int in = 0;
    if (t < cornerRows) {
      in = inset[t];
    } else if (h - 1 - t < cornerRows) {
      in = inset[h - 1 - t];
    }
    int x0 = r.Left + in, x1 = r.Right - in;
    if (x0 < x1) out.spans_.push_back(Span{r.Top + t, x0, x1});
  }
  return out;
}

Region Region::Ellipse(const Rect& box) {
  Rect r = Normalised(box);
  return RoundRect(r, r.Width(), r.Height());
}

// A triangle crosses each of its rows once on either side: the monotone
// scan, as the shape effects build up to fifty triangles per frame.
Region Region::TriangleSpans(Point a, Point b, Point c) {
  const Point corners[3] = {a, b, c};
  MonotoneSpans shape(corners, 3);
  Region out;
  if (!shape.Valid() || shape.Top() >= shape.Bottom()) return out;
  out.spans_.reserve(static_cast<size_t>(shape.Bottom() - shape.Top()));
  shape.StartAt(shape.Top());
  for (int64_t y = shape.Top(); y < shape.Bottom(); ++y) {
    int64_t x0, x1;
    shape.Row(y, x0, x1);
    if (x0 < x1) out.spans_.push_back(Span{static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1)});
  }
  return out;
}

Region Region::Polygon(const std::vector<Point>& points, PolyFillMode mode) {
  Region out;
  if (points.size() < 3) return out;
  if (points.size() == 3) return TriangleSpans(points[0], points[1], points[2]);
  PolygonSpans shape(points.data(), points.size(), mode == PolyFillMode::Winding);
  shape.ForEach(INT64_MIN, INT64_MAX, [&out](int64_t y, int64_t x0, int64_t x1) {
    out.spans_.push_back(Span{static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1)});
  });
  return out;
}

Region Region::Union(const Region& other) const {
  if (other.IsEmpty()) return *this;
  if (IsEmpty()) return other;
  return FromSpans(Combine(spans_, other.spans_, [](bool a, bool b) { return a || b; }, true, true));
}

Region Region::Intersect(const Region& other) const {
  if (IsEmpty() || other.IsEmpty()) return Region();
  return FromSpans(Combine(spans_, other.spans_, [](bool a, bool b) { return a && b; }, false, false));
}

Region Region::Subtract(const Region& other) const {
  if (IsEmpty() || other.IsEmpty()) return *this;
  return FromSpans(Combine(spans_, other.spans_, [](bool a, bool b) { return a && !b; }, true, false));
}

Region Region::Xor(const Region& other) const {
  if (other.IsEmpty()) return *this;
  if (IsEmpty()) return other;
  return FromSpans(Combine(spans_, other.spans_, [](bool a, bool b) { return a != b; }, true, true));
}

Region Region::Offset(int dx, int dy) const {
  Region out = *this;
  for (Span& s : out.spans_) {
    s.Y += dy;
    s.X0 += dx;
    s.X1 += dx;
  }
  return out;
}

Region Region::Clip(const Rect& rect) const {
  Rect r = Normalised(rect);
  Region out;
  if (r.IsEmpty()) return out;
  auto first = std::lower_bound(spans_.begin(), spans_.end(), r.Top,
                                [](const Span& s, int y) { return s.Y < y; });
  for (auto it = first; it != spans_.end() && it->Y < r.Bottom; ++it) {
    int x0 = std::max(it->X0, r.Left), x1 = std::min(it->X1, r.Right);
    if (x0 < x1) out.spans_.push_back(Span{it->Y, x0, x1});
  }
  return out;
}

Region Region::UnionAll(const std::vector<Region>& regions) {
  size_t total = 0;
  int minY = INT_MAX, maxY = INT_MIN;
  for (const Region& r : regions) {
    if (r.spans_.empty()) continue;
    total += r.spans_.size();
    minY = std::min(minY, r.spans_.front().Y);
    maxY = std::max(maxY, r.spans_.back().Y);
  }
  if (total == 0) return Region();
  // Bucket the spans by row (counting sort), then sort and merge each row's
  // few spans; a sparse set of rows falls back to one sort.
  SpanList all(total);
  const int64_t rows = static_cast<int64_t>(maxY) - minY + 1;
  auto byX = [](const Span& a, const Span& b) { return a.X0 < b.X0; };
  if (rows <= static_cast<int64_t>(total) * 4 + 1024) {
    std::vector<size_t> start(static_cast<size_t>(rows) + 1, 0);
    for (const Region& r : regions)
      for (const Span& sp : r.spans_) ++start[sp.Y - minY + 1];
    for (size_t y = 1; y < start.size(); ++y) start[y] += start[y - 1];
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    for (const Region& r : regions)
      for (const Span& sp : r.spans_) all[fill[sp.Y - minY]++] = sp;
    for (size_t y = 0; y + 1 < start.size(); ++y)
      if (start[y + 1] - start[y] > 1) std::sort(all.begin() + start[y], all.begin() + start[y + 1], byX);
  } else {
    size_t k = 0;
    for (const Region& r : regions)
      for (const Span& sp : r.spans_) all[k++] = sp;
    std::sort(all.begin(), all.end(), [](const Span& a, const Span& b) { return a.Y != b.Y ? a.Y < b.Y : a.X0 < b.X0; });
  }
  SpanList out;
  out.reserve(all.size());
  for (const Span& sp : all) {
    if (!out.empty() && out.back().Y == sp.Y && out.back().X1 >= sp.X0) {
      out.back().X1 = std::max(out.back().X1, sp.X1);
    } else {
      out.push_back(sp);
    }
  }
  return FromSpans(std::move(out));
}

bool Region::Contains(int x, int y) const {
  auto it = std::lower_bound(spans_.begin(), spans_.end(), y, [](const Span& s, int yy) { return s.Y < yy; });
  for (; it != spans_.end() && it->Y == y; ++it) {
    if (x < it->X0) return false;
    if (x < it->X1) return true;
  }
  return false;
}

Rect Region::BoundingBox() const {
  if (spans_.empty()) return Rect{};
  Rect r{INT_MAX, spans_.front().Y, INT_MIN, spans_.back().Y + 1};
  for (const Span& s : spans_) {
    r.Left = std::min(r.Left, s.X0);
    r.Right = std::max(r.Right, s.X1);
  }
  return r;
}

int64_t Region::PixelCount() const {
  int64_t n = 0;
  for (const Span& s : spans_) n += s.X1 - s.X0;
  return n;
}

void CopyThroughRegion(Bitmap32& dst, const Bitmap32& src, const Region& region) {
  const int w = std::min(dst.Width(), src.Width());
  const int h = std::min(dst.Height(), src.Height());
  const auto& spans = region.Spans();
  auto it = std::lower_bound(spans.begin(), spans.end(), 0, [](const Span& s, int y) { return s.Y < y; });
  for (; it != spans.end() && it->Y < h; ++it) {
    int x0 = std::max(it->X0, 0), x1 = std::min(it->X1, w);
    if (x0 < x1) std::memcpy(dst.Row(it->Y) + x0, src.Row(it->Y) + x0, static_cast<size_t>(x1 - x0) * 4);
  }
}

void FillRegion(Bitmap32& dst, const Region& region, Pixel value) {
  const int w = dst.Width(), h = dst.Height();
  const auto& spans = region.Spans();
  auto it = std::lower_bound(spans.begin(), spans.end(), 0, [](const Span& s, int y) { return s.Y < y; });
  for (; it != spans.end() && it->Y < h; ++it) {
    int x0 = std::max(it->X0, 0), x1 = std::min(it->X1, w);
    if (x0 < x1) std::fill(dst.Row(it->Y) + x0, dst.Row(it->Y) + x1, value);
  }
}

}  // namespace glimmer
