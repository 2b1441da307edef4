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
  X = x;
  Y = y;
  DX = dx;
  DY = dy;
  StepsLeft = steps;
  Source = source;
  Width = source ? source->Width() : 0;
  Height = source ? source->Height() : 0;
}

bool TPiece::TakeStep() {
  if (StepsLeft <= 0) return false;
  --StepsLeft;
  return true;
}

// ---- TSlide ----

void TSlide::Init(int x0, int y0, int steps, double dx, double dy, int left, int top, int right, int bottom,
                  const Bitmap32* source) {
  Attach(x0, y0, steps, dx, dy, source);
  Left = left;
  Top = top;
  Right = right;
  Bottom = bottom;
}

bool TSlide::Step() {
  if (!TakeStep()) return false;
  Move();

  int dl, dr, sl, sr;
  bool horizontal;
  if (X >= 0) {
    dl = Round(static_cast<LD>(X) + Left);
    dr = Right;
    sl = Left;
    sr = Right + Left - dl;
    horizontal = Right >= dl;
  } else {
    dl = Left;
    dr = Round(static_cast<LD>(X) + Right);
    sl = Right + Left - dr;
    sr = Right;
    horizontal = dr >= Left;
  }

  int dt, db, st, sb;
  bool vertical;
  if (Y >= 0) {
    dt = Round(static_cast<LD>(Y) + Top);
    db = Bottom;
    st = Top;
    sb = Bottom + Top - dt;
    vertical = dt <= Bottom;
  } else {
    dt = Top;
    db = Round(static_cast<LD>(Y) + Bottom);
    st = Bottom + Top - db;
    sb = Bottom;
    vertical = db >= Top;
  }

  if (horizontal && vertical) {
    DestRect = Rect{std::min(dl, dr), std::min(dt, db), std::max(dl, dr), std::max(dt, db)};
    SourceRect = Rect{std::min(sl, sr), std::min(st, sb), std::max(sl, sr), std::max(st, sb)};
  } else {
    DestRect = SourceRect = Rect{};
  }
  return StepsLeft > 0;
}

// ---- TFold ----

void TFold::Init(int x, int y, int wd, int ht, int steps, double dx, double dy, const Bitmap32* source) {
  Attach(x, y, steps, dx, dy, source);
  Wd = wd;
  Ht = ht;
}

bool TFold::Step() {
  if (!TakeStep()) return false;

  const LD x1 = X, y1 = Y;
  const LD x2 = x1 + Wd, y2 = y1 + Ht;
  Rect r{Round(std::min(x1, x2)), Round(std::min(y1, y2)), Round(std::max(x1, x2)), Round(std::max(y1, y2))};
  if (r.Left < 0) r.Left = 0;
  if (r.Top < 0) r.Top = 0;
  if (r.Right > Width) r.Right = Width;
  if (r.Bottom > Height) r.Bottom = Height;

  // Tested on the unclipped edges: a strip whose corner lies on an edge with
  // its extent pointing outward still counts, and reveals an empty rectangle.
  const bool visible = ((0 <= x1 && x1 <= Width) || (0 <= x2 && x2 <= Width)) &&
                       ((0 <= y1 && y1 <= Height) || (0 <= y2 && y2 <= Height));
  SourceRect = DestRect = visible ? r : Rect{};

  Move();
  return StepsLeft > 0;
}

// ---- TZoom ----

void TZoom::Init(int x, int y, int wd, int ht, int steps, double dx, double dy, double dw, double dh,
                 int srcLeft, int srcTop, int srcRight, int srcBottom, const Bitmap32* source) {
  Attach(x, y, steps, dx, dy, source);
  Wd = wd;
  Ht = ht;
  DW = dw;
  DH = dh;
  SrcLeft = srcLeft;
  SrcTop = srcTop;
  SrcRight = srcRight;
  SrcBottom = srcBottom;
}

bool TZoom::Step() {
  if (!TakeStep()) return false;
  Move();
  Wd = static_cast<double>(static_cast<LD>(Wd) + DW - DX);
  Ht = static_cast<double>(static_cast<LD>(Ht) + DH - DY);
  DestRect = Rect{Round(static_cast<LD>(X)), Round(static_cast<LD>(Y)), Round(static_cast<LD>(X) + Wd),
                  Round(static_cast<LD>(Y) + Ht)};
  SourceRect = Rect{SrcLeft, SrcTop, SrcRight, SrcBottom};
  return StepsLeft > 0;
}

}  // namespace glimmer
