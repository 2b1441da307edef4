/*
 * Works out, step by step, which part of a picture a moving piece copies and where it lands. An
 * Init passes position, step count and picture to Attach; each Step then asks TakeStep for a step,
 * and the caller reads the rectangles afterwards. Slides and zooms move before naming their
 * rectangles, so their starting offset is not shown, while a fold names its strip first and then
 * moves. The division helpers throw on a zero divisor, so a step count of 0 fails while increments
 * are being computed.
 */
#include "trans/Pieces.h"

#include <algorithm>
#include <stdexcept>

#include "gfx/Arith.h"

namespace glimmer {

using LD = long double;

long double FDiv(long double a, long double b) {
  if (b == 0) throw std::domain_error("floating-point division by zero");
  return a / b;
}

int IDiv(int a, int b) {
  if (b == 0) throw std::domain_error("integer division by zero");
  return Div(a, b);
}

// ---- TPiece ----

void TPiece::Attach(int x, int y, int steps, double dx, double dy, const Bitmap32* source) {
  x_ = x;
  y_ = y;
  dx_ = dx;
  dy_ = dy;
  stepsLeft_ = steps;
  // The piece only points at the picture, so the picture must outlive it.
  source_ = source;
  width_ = source ? source->Width() : 0;
  height_ = source ? source->Height() : 0;
}

bool TPiece::TakeStep() {
  if (stepsLeft_ <= 0) return false;
  --stepsLeft_;
  return true;
}

// ---- TSlide ----

void TSlide::Init(int x0, int y0, int steps, double dx, double dy, int left, int top, int right, int bottom,
                  const Bitmap32* source) {
  Attach(x0, y0, steps, dx, dy, source);
  area_ = Rect{left, top, right, bottom};
}

bool TSlide::Step() {
  if (!TakeStep()) return false;
  Move();

  const int left = area_.Left, top = area_.Top, right = area_.Right, bottom = area_.Bottom;
  const double x = X(), y = Y();
  int dl, dr, sl, sr;
  bool horizontal;
  // The content's far end shows first. With an area of 0..100 and x = -75 after the move, dr is 25
  // and sl is 75, so source columns 75..100 land on 0..25.
  if (x >= 0) {
    dl = Round(static_cast<LD>(x) + left);
    dr = right;
    sl = left;
    sr = right + left - dl;
    horizontal = right >= dl;
  } else {
    dl = left;
    dr = Round(static_cast<LD>(x) + right);
    sl = right + left - dr;
    sr = right;
    horizontal = dr >= left;
  }

  int dt, db, st, sb;
  bool vertical;
  if (y >= 0) {
    dt = Round(static_cast<LD>(y) + top);
    db = bottom;
    st = top;
    sb = bottom + top - dt;
    vertical = dt <= bottom;
  } else {
    dt = top;
    db = Round(static_cast<LD>(y) + bottom);
    st = bottom + top - db;
    sb = bottom;
    vertical = db >= top;
  }

  // An offset larger than the area pushes the content wholly outside; the empty rectangles make
  // StepSlides publish nothing.
  if (horizontal && vertical) {
    SetRects(Rect{std::min(sl, sr), std::min(st, sb), std::max(sl, sr), std::max(st, sb)},
             Rect{std::min(dl, dr), std::min(dt, db), std::max(dl, dr), std::max(dt, db)});
  } else {
    SetRects(Rect{}, Rect{});
  }
  // The last step returns false too, although it has just named new rectangles.
  return StepsLeft() > 0;
}

// ---- TFold ----

void TFold::Init(int x, int y, int wd, int ht, int steps, double dx, double dy, const Bitmap32* source) {
  Attach(x, y, steps, dx, dy, source);
  wd_ = wd;
  ht_ = ht;
}

bool TFold::Step() {
  if (!TakeStep()) return false;

  const int width = Width(), height = Height();
  const LD x1 = X(), y1 = Y();
  const LD x2 = x1 + wd_, y2 = y1 + ht_;
  // A negative extent puts the corner on the far side, so the edges are sorted: x = 100 with wd =
  // -25 gives 75..100.
  Rect r{Round(std::min(x1, x2)), Round(std::min(y1, y2)), Round(std::max(x1, x2)), Round(std::max(y1, y2))};
  if (r.Left < 0) r.Left = 0;
  if (r.Top < 0) r.Top = 0;
  if (r.Right > width) r.Right = width;
  if (r.Bottom > height) r.Bottom = height;

  // Tested on the unclipped edges: a strip whose corner lies on an edge with
  // its extent pointing outward still counts, and reveals an empty rectangle.
  const bool visible = ((0 <= x1 && x1 <= width) || (0 <= x2 && x2 <= width)) &&
                       ((0 <= y1 && y1 <= height) || (0 <= y2 && y2 <= height));
  const Rect revealed = visible ? r : Rect{};
  SetRects(revealed, revealed);

  // Moving last leaves X and Y at the next strip's corner, which LineDropSmear reads as the moving
  // edge.
  Move();
  return StepsLeft() > 0;
}

// ---- TZoom ----

void TZoom::Init(int x, int y, int wd, int ht, int steps, double dx, double dy, double dw, double dh,
                 int srcLeft, int srcTop, int srcRight, int srcBottom, const Bitmap32* source) {
  Attach(x, y, steps, dx, dy, source);
  wd_ = wd;
  ht_ = ht;
  dw_ = dw;
  dh_ = dh;
  sourceArea_ = Rect{srcLeft, srcTop, srcRight, srcBottom};
}

bool TZoom::Step() {
  if (!TakeStep()) return false;
  Move();
  // The width changes by the difference so that the right edge moves by dw alone: dx = 2 and dw =
  // 5 widen it by 3.
  wd_ = static_cast<double>(static_cast<LD>(wd_) + dw_ - DX());
  ht_ = static_cast<double>(static_cast<LD>(ht_) + dh_ - DY());
  const LD x = X(), y = Y();
  SetRects(sourceArea_, Rect{Round(x), Round(y), Round(x + wd_), Round(y + ht_)});
  return StepsLeft() > 0;
}

}  // namespace glimmer
