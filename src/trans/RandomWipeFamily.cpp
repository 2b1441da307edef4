// Effects 96..100: the new picture is revealed piece by piece in random
// order: stripes, grid rectangles, or ellipses centred on grid points.
#include <algorithm>
#include <climits>

#include "gfx/Region.h"
#include "trans/RegionEffects.h"
#include "trans/EffectFrames.h"

namespace glimmer {

RandomWipeGrid RandomWipeGridFor(int k, int w, int h, int n) {
  RandomWipeGrid g;
  switch (k) {
    case 1: g.D = std::min(n, h); break;
    case 2: g.D = std::min(n, w); break;
    case 3: g.D = std::min(n, h / 4); break;
    case 4: g.D = std::min(n, h / 8); break;
    case 5: g.D = 10; break;
    default: return g;
  }
  g.Cells = k >= 3;
  g.P = k == 3 || k == 4 ? std::max(1, (g.D / 4) * 4) : 1;
  return g;
}

int RandomWipeFrameCount(int k, int w, int h, int n) {
  const RandomWipeGrid g = RandomWipeGridFor(k, w, h, n);
  if (k < 1 || k > 5) return 0;
  const int64_t pieces = g.Cells ? static_cast<int64_t>(g.D + 1) * (g.D + 1) : g.D;
  return static_cast<int>((pieces + g.P - 1) / g.P);
}

RandomWipeDeck::RandomWipeDeck(int k, int w, int h, int n) : k_(k), w_(w), h_(h), grid_(RandomWipeGridFor(k, w, h, n)) {
  // An unknown sub-index has nothing to deal and ends at once.
  if (k < 1 || k > 5) done_ = true;
}

void RandomWipeDeck::Shuffle(Random& rng) {
  if (done_) return;
  if (!grid_.Cells) {
    const int d = grid_.D;
    stripes_.resize(d);
    for (int j = 0; j < d; ++j) stripes_[j] = j;
    for (int j = 0; j < d; ++j) std::swap(stripes_[j], stripes_[rng.Next(d)]);
    count_ = d;
  } else {
    const int side = grid_.D + 1;
    cells_.clear();
    cells_.reserve(static_cast<size_t>(side) * side);
    for (int b = 0; b < side; ++b)
      for (int a = 0; a < side; ++a) cells_.emplace_back(a, b);
    const int size = static_cast<int>(cells_.size());
    for (int j = 0; j < size; ++j) std::swap(cells_[j], cells_[rng.Next(size)]);
    count_ = size;
  }
}

Region RandomWipeDeck::PieceRegion(int index) const {
  const int d = grid_.D;
  RequireDivisor(d);
  const int W = w_, H = h_;
  if (!grid_.Cells) {
    const int e = stripes_[index];
    return k_ == 1 ? Region::FromRect(MakeRect(0, Mul32(e, H) / d, W, Mul32(e + 1, H) / d))
                   : Region::FromRect(MakeRect(Mul32(e, W) / d, 0, Mul32(e + 1, W) / d, H));
  }
  const auto [a, b] = cells_[index];
  if (k_ == 3) {
    return Region::FromRect(MakeRect(Mul32(a, W) / d, Mul32(b, H) / d, Mul32(a + 1, W) / d, Mul32(b + 1, H) / d));
  }
  // Two cells wide and high, centred on the grid point (a W div d, b H div d);
  // the truncating division lets row and column 0 reach past the edges.
  return Region::Ellipse(
      MakeRect(Mul32(a - 1, W) / d, Mul32(b - 1, H) / d, Mul32(a + 1, W) / d, Mul32(b + 1, H) / d));
}

RegionFrame RandomWipeDeck::TakeFrame() {
  RegionFrame out;
  if (done_ && count_ == 0) {
    out.Done = true;
    return out;
  }
  std::vector<Region> pieces;
  const int take = grid_.Cells ? grid_.P : 1;
  for (int t = 0; t < take; ++t) {
    if (count_ <= 0) break;
    pieces.push_back(PieceRegion(count_ - 1));
    --count_;
    if (count_ == 0) done_ = true;
  }
  if (!pieces.empty()) {
    out.HasRegion = true;
    out.R = pieces.size() == 1 ? std::move(pieces.front()) : Region::UnionAll(pieces);
  }
  out.Done = done_;
  return out;
}

namespace {

class RandomWipeEffectFrames : public RegionFrames {
 public:
  RandomWipeEffectFrames(int sub, int w, int h, int n, const FramePictures& pictures, Random& rng)
      : RegionFrames(pictures), deck_(sub, w, h, n), count_(Count(sub, w, h, n)), rng_(rng) {}
  int FrameCount() const override { return count_; }
  // The pieces do not grow: each is copied whole.
  void DrawFrame(int k, FrameSink& sink) override {
    if (k == 0) deck_.Shuffle(rng_);
    Show(deck_.TakeFrame().R, sink);
  }

 private:
  // Until the deck is empty, at most n^3 frames; an unknown sub-index ends
  // after one empty frame, and a deck without pieces never empties.
  static int Count(int sub, int w, int h, int n) {
    const int64_t cap = static_cast<int64_t>(n) * n * n;
    if (sub < 1 || sub > 5) return static_cast<int>(std::min<int64_t>(1, cap));
    const int frames = RandomWipeFrameCount(sub, w, h, n);
    return static_cast<int>(std::min<int64_t>(frames == 0 ? cap : frames, std::min<int64_t>(cap, INT_MAX)));
  }

  RandomWipeDeck deck_;
  int count_;
  Random& rng_;
};

}  // namespace

EffectFramesPtr RandomWipeFrames(int sub, int w, int h, int n, const FramePictures& pictures, Random& rng) {
  return std::make_unique<RandomWipeEffectFrames>(sub, w, h, n, pictures, rng);
}

}  // namespace glimmer
