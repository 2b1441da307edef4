/*
 * Builds the slide effects from moving pieces and plays them frame by frame. MakeSlidePieces turns
 * an effect number, the picture size and the step count into slides and folds; StepSlides moves
 * each of them once and hands its rectangles to a publisher. The frames object owns the pieces,
 * takes its frame count from the piece with the most steps, and labels each copy as old or new
 * picture. The pieces point at the bitmaps without owning them, so these must live until the last
 * frame.
 */
#include "trans/SlideFamily.h"

#include "gfx/Arith.h"
#include "trans/EffectFrames.h"

namespace glimmer {

using LD = long double;

// The divisions come before the switch, so n = 0 throws even for an unknown sub, which otherwise
// yields no pieces.
SlidePieces MakeSlidePieces(int sub, int w, int h, int n, const Bitmap32& newPicture,
                            const Bitmap32& oldPicture) {
  SlidePieces p;
  const Bitmap32* np = &newPicture;
  auto slide = [&](int x0, int y0, int steps, LD dx, LD dy, int l, int t, int r, int b,
                   const Bitmap32* source) {
    TSlide s;
    s.Init(x0, y0, steps, static_cast<double>(dx), static_cast<double>(dy), l, t, r, b, source);
    p.Slides.push_back(s);
  };
  auto fold = [&](int x, int y, int wd, int ht, int steps, LD dx, LD dy) {
    TFold f;
    f.Init(x, y, wd, ht, steps, static_cast<double>(dx), static_cast<double>(dy), np);
    p.Folds.push_back(f);
  };

  // Increments are computed in extended precision and stored as doubles.
  const LD sw = FDiv(w, n);       // W/n
  const LD sh = FDiv(h, n);       // H/n
  const LD hw = sw / 2;           // (W/n)/2
  const LD hh = sh / 2;           // (H/n)/2
  const int w2 = w / 2, h2 = h / 2;
  const int q = IDiv(n, 4);       // n div 4: the stagger of the column effects

  switch (sub) {
    // The start offset is a full extent and n steps cancel it: W = 100 and n = 4 go from -100 over
    // -75, -50 and -25 to 0.
    case 1: slide(-w, -h, n, sw, sh, 0, 0, w, h, np); break;
    case 2: slide(w, -h, n, -sw, sh, 0, 0, w, h, np); break;
    case 3: slide(w, h, n, -sw, -sh, 0, 0, w, h, np); break;
    case 4: slide(-w, h, n, sw, -sh, 0, 0, w, h, np); break;
    case 5: slide(-w, 0, n, sw, 0, 0, 0, w, h, np); break;
    case 6: slide(w, 0, n, -sw, 0, 0, 0, w, h, np); break;
    case 7: slide(0, h, n, 0, -sh, 0, 0, w, h, np); break;
    case 8: slide(0, -h, n, 0, sh, 0, 0, w, h, np); break;
    case 9:
      slide(-w2, 0, n, hw, 0, 0, 0, w2, h, np);
      slide(w2, 0, n, -hw, 0, w2, 0, w, h, np);
      break;
    // TSlide moves before it names its rectangles, so a start one step off lets the first frame
    // show both halves close to their resting place.
    case 10:
      // The two halves of the old picture leave while two folds uncover the
      // new one in the widening gap between them.
      slide(Round(hw), 0, n, -hw, 0, 0, 0, w2, h, &oldPicture);
      slide(Round(-hw), 0, n, hw, 0, w2, 0, w, h, &oldPicture);
      fold(w2 - 1, 0, Ceil(hw), h, n, hw, 0);
      // The extra step carries this fold to the left edge: with W = 80 and n = 4 its corner is at
      // 41, 31, 21, 11 and 1, and the fifth strip is clipped to column 0.
      fold(w2 + 1, 0, -Ceil(hw), h, n + 1, -hw, 0);
      break;
    case 11:
      slide(-w2, -h2, n, hw, hh, 0, 0, w2, h2, np);
      slide(w2, -h2, n, -hw, hh, w2, 0, w, h2, np);
      slide(-w2, h2, n, hw, -hh, 0, h2, w2, h, np);
      slide(w2, h2, n, -hw, -hh, w2, h2, w, h, np);
      break;
    case 12:
      slide(-w2, 0, n, hw, 0, 0, 0, w2, h2, np);
      slide(0, -h2, n, 0, hh, w2, 0, w, h2, np);
      slide(0, h2, n, 0, -hh, 0, h2, w2, h, np);
      slide(w2, 0, n, -hw, 0, w2, h2, w, h, np);
      break;
    case 13:
      // Multiplying before dividing makes neighbouring columns share an edge, so no gap opens when
      // W is not a multiple of 10: W = 64 gives 0, 6, 12, 19.
      for (int k = 1; k <= 5; ++k) slide(0, -h, n, 0, sh, w * (2 * k - 2) / 10, 0, w * (2 * k - 1) / 10, h, np);
      for (int k = 1; k <= 5; ++k) slide(0, h, n, 0, -sh, w * (2 * k - 1) / 10, 0, w * 2 * k / 10, h, np);
      break;
    case 14:
      // Column i starts i quarter heights further away and gets i * q more steps, so the columns
      // arrive one after another. With H = 80 and n = 8, q is 2; column 2 starts at -120 and
      // covers that in 12 steps of 10.
      for (int i = 0; i < 10; ++i)
        slide(0, Round(0.75L * h * i - static_cast<LD>((i + 1) * h)), n + i * q, 0, sh, w * i / 10, 0,
              w * (i + 1) / 10, h, np);
      break;
    case 15:
      for (int k = 1; k <= 5; ++k) slide(-w, 0, n, sw, 0, 0, h * (2 * k - 2) / 10, w, h * (2 * k - 1) / 10, np);
      for (int k = 1; k <= 5; ++k) slide(w, 0, n, -sw, 0, 0, h * (2 * k - 1) / 10, w, h * 2 * k / 10, np);
      break;
    case 16:
      for (int i = 0; i < 10; ++i)
        slide(Round(0.75L * w * i - static_cast<LD>((i + 1) * w)), 0, n + i * q, sw, 0, 0, h * i / 10, w,
              h * (i + 1) / 10, np);
      break;
    case 17:
      slide(0, -h, n, 0, sh, 0, 0, w2, h, np);
      slide(0, h, n, 0, -sh, w2, 0, w, h, np);
      break;
    case 18:
      slide(-w, 0, n, sw, 0, 0, 0, w, h2, np);
      slide(w, 0, n, -sw, 0, 0, h2, w, h, np);
      break;
    case 19:
      // Row i is split at W - i * W / 10: the left part arrives from the left, top row first, and
      // the loop below brings the rest from the right, bottom row first.
      for (int i = 0; i < 10; ++i)
        slide(Round(0.75L * w * i - static_cast<LD>((i + 1) * w)), 0, n + i * q, sw, 0, 0, h * i / 10,
              Round(w - (i * 0.1L) * w), h * (i + 1) / 10, np);
      for (int j = 1; j <= 10; ++j)
        slide(Round(static_cast<LD>(j * w) - 0.75L * w * (j - 1)), 0, n + (j - 1) * q, -sw, 0,
              Round((j * 0.1L) * w), h * (10 - j) / 10, w, h * (11 - j) / 10, np);
      break;
    case 20:
      for (int i = 0; i < 10; ++i)
        slide(0, Round(0.75L * h * i - static_cast<LD>((i + 1) * h)), n + i * q, 0, sh, w * i / 10, 0,
              w * (i + 1) / 10, Round(h - (i * 0.1L) * h), np);
      for (int j = 1; j <= 10; ++j)
        slide(0, Round(static_cast<LD>(j * h) - 0.75L * h * (j - 1)), n + (j - 1) * q, 0, -sh,
              w * (10 - j) / 10, Round((j * 0.1L) * h) - 1, w * (11 - j) / 10, h, np);
      break;
    case 21:
      // The content starts one column width away, and clipping to the area keeps it from spilling
      // into the neighbouring column.
      for (int k = 1; k <= 10; ++k)
        slide(-Ceil(static_cast<LD>(w) / 10), 0, n, FDiv(static_cast<LD>(w) / 10, n), 0, w * (k - 1) / 10, 0,
              w * k / 10, h, np);
      break;
    case 22:
      for (int k = 1; k <= 10; ++k)
        slide(Ceil(static_cast<LD>(w) / 10), 0, n, FDiv(-static_cast<LD>(w) / 10, n), 0, w * (k - 1) / 10, 0,
              w * k / 10, h, np);
      break;
    default: break;
  }
  return p;
}

bool StepSlides(SlidePieces& pieces, const PiecePublisher& publish) {
  bool more = false;
  for (TSlide& s : pieces.Slides) {
    // Step stands on the left of the || so that it runs for every piece; the other way round, one
    // unfinished piece would stop the rest from moving.
    more = s.Step() || more;
    // A used-up piece keeps its rectangles and is published again in each later frame, as the
    // early columns of the staggered effects are.
    if (s.SourceRect() != Rect{}) publish(*s.Source(), s.SourceRect(), s.DestRect());
  }
  for (TFold& f : pieces.Folds) {
    more = f.Step() || more;
    if (f.SourceRect() != Rect{}) publish(*f.Source(), f.SourceRect(), f.DestRect());
  }
  return more;
}

namespace {

class SlideEffectFrames : public EffectFrames {
 public:
  SlideEffectFrames(int sub, int w, int h, int n, const Bitmap32& newPicture, const Bitmap32& oldPicture)
      : pieces_(MakeSlidePieces(sub, w, h, n, newPicture, oldPicture)), old_(&oldPicture) {}
  FramePacing Pacing() const override { return FramePacing::StopAfterDrawing; }
  int FrameCount() const override { return count_; }
  void DrawFrame(int, FrameSink& sink) override {
    StepSlides(pieces_, [this, &sink](const Bitmap32& source, const Rect& src, const Rect& dst) {
      // Old and new are told apart by address, so old_ must be the very bitmap given to
      // MakeSlidePieces.
      sink.Publish(&source == old_ ? PublishKind::Old : PublishKind::New, src, dst);
    });
  }

 private:
  SlidePieces pieces_;
  const Bitmap32* old_;
  // Reads the steps left before any are taken, so pieces_ has to be declared, and thus
  // initialised, first.
  int count_ = PieceFrameCount(pieces_.Slides, pieces_.Folds);
};

}  // namespace

EffectFramesPtr SlideFrames(int sub, int w, int h, int n, const Bitmap32& newPicture, const Bitmap32& oldPicture) {
  return std::make_unique<SlideEffectFrames>(sub, w, h, n, newPicture, oldPicture);
}

}  // namespace glimmer
