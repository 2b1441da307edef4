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
  int Width() const { return width_; }  // of Source
  int Height() const { return height_; }
  int StepsLeft() const { return stepsLeft_; }
  double X() const { return x_; }
  double Y() const { return y_; }
  double DX() const { return dx_; }
  double DY() const { return dy_; }
  const Bitmap32* Source() const { return source_; }
  const Rect& SourceRect() const { return sourceRect_; }
  const Rect& DestRect() const { return destRect_; }

 protected:
  void Attach(int x, int y, int steps, double dx, double dy, const Bitmap32* source);
  // Uses up one step; false when none was left (the step does nothing).
  bool TakeStep();
  void Move() {
    x_ += dx_;
    y_ += dy_;
  }
  void SetRects(const Rect& sourceRect, const Rect& destRect) {
    sourceRect_ = sourceRect;
    destRect_ = destRect;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  int stepsLeft_ = 0;
  double x_ = 0;
  double y_ = 0;
  double dx_ = 0;
  double dy_ = 0;
  const Bitmap32* source_ = nullptr;
  Rect sourceRect_;
  Rect destRect_;
};

// A fixed area of a source picture whose content is drawn shifted by an
// offset (X, Y) that moves by (DX, DY) per step, clipped to the area.
class TSlide : public TPiece {
 public:
  void Init(int x0, int y0, int steps, double dx, double dy, int left, int top, int right, int bottom,
            const Bitmap32* source);
  // Moves one step; returns whether steps remain.
  bool Step();
  const Rect& Area() const { return area_; }

 private:
  Rect area_;
};

// A strip (corner X, Y; extent Wd, Ht, negative to the left or upward) of
// the new picture, revealed in place at its position before each move.
class TFold : public TPiece {
 public:
  void Init(int x, int y, int wd, int ht, int steps, double dx, double dy, const Bitmap32* source);
  bool Step();
  double Wd() const { return wd_; }
  double Ht() const { return ht_; }

 private:
  double wd_ = 0;
  double ht_ = 0;
};

// A destination rectangle whose four edges move independently (left DX, top
// DY, right DW, bottom DH per step), paired with a fixed source rectangle.
class TZoom : public TPiece {
 public:
  void Init(int x, int y, int wd, int ht, int steps, double dx, double dy, double dw, double dh, int srcLeft,
            int srcTop, int srcRight, int srcBottom, const Bitmap32* source);
  bool Step();
  double Wd() const { return wd_; }
  double Ht() const { return ht_; }
  // The fixed source rectangle, named by every step.
  const Rect& SourceArea() const { return sourceArea_; }

 private:
  double wd_ = 0;
  double ht_ = 0;
  double dw_ = 0;
  double dh_ = 0;
  Rect sourceArea_;
};

// One publication of a piece: copy `src` of `source` to `dst` of the screen.
using PiecePublisher = std::function<void(const Bitmap32& source, const Rect& src, const Rect& dst)>;

// Frames until no piece of the given sets has steps left, when every piece
// steps once a frame: the most steps of any piece, at least one.
template <class... PieceSets>
int PieceFrameCount(const PieceSets&... sets) {
  int count = 1;
  auto most = [&count](const auto& set) {
    for (const TPiece& p : set) count = std::max(count, p.StepsLeft());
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
