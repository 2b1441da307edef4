// Per-frame geometry of the region effects (ellipses, box wipes, shape wipes,
// random wipes, spiral sweeps), as pure functions of the frame index, the
// picture size W x H and the step count n, so that each can be checked
// without running a transition. The families' frames (EffectFrames.h) only
// copy and publish what these return.
//
// Every function that divides by n (or by a grid size derived from it)
// throws std::domain_error instead of dividing by zero; inside a transition
// the exception ends the effect like any other failure.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "gfx/Geometry.h"
#include "gfx/Region.h"
#include "platform/Random.h"

namespace glimmer {

// One composed frame: the region through which the new picture is copied
// (none when HasRegion is false) and whether the effect ends after it.
struct RegionFrame {
  bool HasRegion = false;
  Region R;
  bool Done = false;
};

using Triangle = std::array<Point, 3>;

// Integer products of the effect formulas are 32-bit, wrapping as the
// original arithmetic does rather than being undefined.
constexpr int Mul32(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// The exception that a division by zero raises in the effect arithmetic.
inline void RequireDivisor(int64_t divisor) {
  if (divisor == 0) throw std::domain_error("division by zero in effect geometry");
}

// ---- Ellipses (effects 71..76, sub-index 1..6) ----

// Region and end flag of frame i. A sub-index outside 1..6 builds no region
// and is done at once.
RegionFrame EllipseRegionForFrame(int sub, int i, int w, int h, int n);
// Whether frame i is the last (its end flag).
bool EllipseDone(int sub, int i, int n);
// Frames until the end flag: Floor(n/1.5) + 2 or Floor(1.5 n) + 2.
int EllipseFrameCount(int sub, int n);

// ---- Box Out / Box In (effects 69, 70) ----

// Half-width step s = max(1, W div n).
int BoxStep(int w, int n);
// The published rectangle of every frame, in order.
std::vector<Rect> BoxOutRects(int w, int h, int n);
std::vector<Rect> BoxInRects(int w, int h, int n);

// ---- Shape wipes (effects 77..95, sub-index k = 1..19) ----

// The step index of each frame: 0..n, except "Triangles" (k = 11), which
// jumps to n + 1 once i passes Ceil(n / 2) and ends with that frame.
std::vector<int> ShapeFrameSteps(int k, int n);
// The triangles of step i in union order (empty for a sub-index outside 1..19).
std::vector<Triangle> ShapeTriangles(int k, int i, int w, int h, int n);
// Their union (winding fill).
Region ShapeRegionForFrame(int k, int i, int w, int h, int n);

// ---- Random wipes (effects 96..100, sub-index k = 1..5) ----

// Stripe count or grid size d, and pieces per frame p.
struct RandomWipeGrid {
  int D = 0;
  int P = 1;
  bool Cells = false;  // k = 3..5: (d + 1)^2 grid cells; k = 1, 2: d stripes
};
RandomWipeGrid RandomWipeGridFor(int k, int w, int h, int n);
// Ceil(pieces / p), without the n^3 cap.
int RandomWipeFrameCount(int k, int w, int h, int n);

// The deck of pieces of one transition: filled and shuffled in frame 0, then
// dealt from the end, p pieces per frame.
class RandomWipeDeck {
 public:
  RandomWipeDeck(int k, int w, int h, int n);
  // Fills the deck in order and shuffles it: for each position j, swap with
  // position rng.Next(size).
  void Shuffle(Random& rng);
  // The region of the next frame (none when the deck is already empty).
  RegionFrame TakeFrame();
  bool Done() const { return done_; }
  const RandomWipeGrid& Grid() const { return grid_; }
  const std::vector<int>& Stripes() const { return stripes_; }
  const std::vector<std::pair<int, int>>& Cells() const { return cells_; }
  int Remaining() const { return count_; }

 private:
  Region PieceRegion(int index) const;

  int k_, w_, h_;
  RandomWipeGrid grid_;
  std::vector<int> stripes_;
  std::vector<std::pair<int, int>> cells_;
  int count_ = 0;
  bool done_ = false;
};

// ---- Spiral sweeps (effects 101, 102, sub-index k = 1, 2) ----

struct SweepSize {
  int TileW = 0;
  int TileH = 0;
  int Speed = 0;  // pixels per frame on both axes, from the height
};
SweepSize SweepSizeFor(int w, int h, int n);
// The published rectangle of every frame (clipped to the picture), in order,
// up to the end condition or 4 n + 1 frames.
std::vector<Rect> SweepRects(int k, int w, int h, int n);

}  // namespace glimmer
