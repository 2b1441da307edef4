// The moving pieces that the slide, unfold, line-drop and zoom families are
// built from. Each piece is stepped once per frame and then names, in
// SourceRect/DestRect, the rectangle that the frame copies to the screen.
//
// Offsets and increments are 64-bit doubles accumulated by repeated addition;
// the sums that are rounded to pixel positions are formed in long double, as
// the x87 evaluation of the original did.
#pragma once

#include <algorithm>
#include <functional>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer {

// What every piece shares: its picture, an offset (X, Y) moved by (DX, DY)
// per step by repeated addition, a count of the steps left, and the
// rectangles its last step named. A used-up piece keeps its rectangles.
class TPiece {
 public:
  int Width = 0;  // of Source
  int Height = 0;
  int StepsLeft = 0;
  double X = 0;
  double Y = 0;
  double DX = 0;
  double DY = 0;
  const Bitmap32* Source = nullptr;
  Rect SourceRect;
  Rect DestRect;

 protected:
  void Attach(int x, int y, int steps, double dx, double dy, const Bitmap32* source);
  // Uses up one step; false when none was left (the step does nothing).
  bool TakeStep();
  void Move() {
    X += DX;
    Y += DY;
  }
};

// A fixed area of a source picture whose content is drawn shifted by an
// offset (X, Y) that moves by (DX, DY) per step, clipped to the area.
class TSlide : public TPiece {
 public:
  int Left = 0;
  int Right = 0;
  int Top = 0;
  int Bottom = 0;

  void Init(int x0, int y0, int steps, double dx, double dy, int left, int top, int right, int bottom,
            const Bitmap32* source);
  // Moves one step; returns whether steps remain.
  bool Step();
};

// A strip (corner X, Y; extent Wd, Ht, negative to the left or upward) of
// the new picture, revealed in place at its position before each move.
class TFold : public TPiece {
 public:
  double Wd = 0;
  double Ht = 0;

  void Init(int x, int y, int wd, int ht, int steps, double dx, double dy, const Bitmap32* source);
  bool Step();
};

// A destination rectangle whose four edges move independently (left DX, top
// DY, right DW, bottom DH per step), paired with a fixed source rectangle.
class TZoom : public TPiece {
 public:
  double Wd = 0;
  double Ht = 0;
  double DW = 0;
  double DH = 0;
  int SrcLeft = 0;
  int SrcTop = 0;
  int SrcRight = 0;
  int SrcBottom = 0;

  void Init(int x, int y, int wd, int ht, int steps, double dx, double dy, double dw, double dh, int srcLeft,
            int srcTop, int srcRight, int srcBottom, const Bitmap32* source);
  bool Step();
};

// One publication of a piece: copy `src` of `source` to `dst` of the screen.
using PiecePublisher = std::function<void(const Bitmap32& source, const Rect& src, const Rect& dst)>;

// Frames until no piece of the given sets has steps left, when every piece
// steps once a frame: the most steps of any piece, at least one.
template <class... PieceSets>
int PieceFrameCount(const PieceSets&... sets) {
  int count = 1;
  auto most = [&count](const auto& set) {
    for (const TPiece& p : set) count = std::max(count, p.StepsLeft);
  };
  (most(sets), ...);
  return count;
}

// Floating division that fails, as the original's floating-point unit did,
// when the divisor is zero (a zero step count ends the transition through
// the worker's exception path instead of producing infinities).
long double FDiv(long double a, long double b);
// Integer division truncating toward zero that fails on a zero divisor.
int IDiv(int a, int b);

}  // namespace glimmer
