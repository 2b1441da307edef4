/*
 * Builds the moving strips of the unfold and line effects and plays them as frames.
 * MakeUnfoldPieces turns a sub-index into a list of TFold strips, giving them a start, a size, a
 * step count and a movement per step; StepFolds moves the whole list by one step and publishes it.
 * UnfoldEffectFrames keeps that list between frames, so progress lives in the strips, not in the
 * frame number, and frames have to be drawn in order. The strips are published straight from the
 * new picture, without a work buffer. There is no start delay: a strip that has to enter late
 * starts farther outside the picture and gets more steps.
 */
#include "trans/UnfoldFamily.h"

#include <algorithm>

#include "gfx/Arith.h"
#include "trans/EffectFrames.h"

namespace glimmer {

using LD = long double;

// A strip moving right or down has a positive size; one moving left or up usually starts at the
// right or bottom edge with a negative size and often gets one step more. The strips receive the
// address of newPicture, so the bitmap has to outlive them.
std::vector<TFold> MakeUnfoldPieces(int sub, int w, int h, int n, const Bitmap32& newPicture) {
  std::vector<TFold> p;
  auto fold = [&](int x, int y, int wd, int ht, int steps, LD dx, LD dy) {
    TFold f;
    f.Init(x, y, wd, ht, steps, static_cast<double>(dx), static_cast<double>(dy), &newPicture);
    p.push_back(f);
  };
  // Floating copies keep the fraction for Ceil below. With int division 600 / 32 would be 18, and
  // 32 strips would cover only 576 of 600 rows.
  const LD W = w, H = h;
  const LD sw = FDiv(W, n), sh = FDiv(H, n);  // W/n, H/n
  // Rounded up so that successive positions overlap instead of leaving gaps: w = 800 and n = 64
  // give a step of 12.5 and a strip 13 wide.
  const int cW = Ceil(sw), cH = Ceil(sh);
  const int h32 = Ceil(H / 32), w32 = Ceil(W / 32);
  const int w2 = w / 2, h2 = h / 2;

  switch (sub) {
    case 1: fold(0, 0, cW, h, n, sw, 0); break;
    case 2: fold(w, 0, -cW, h, n + 1, -sw, 0); break;
    case 3: fold(0, 0, w, cH, n, 0, sh); break;
    case 4: fold(0, h, w, -cH, n + 1, 0, -sh); break;
    // Cases 5 to 8 grow a rectangle out of one corner with a column and a row that move together
    // diagonally. With 800 x 600 and n = 100, an offset of 50 steps puts the column at x = 400
    // with its lower end at y = 300, and the row at y = 300. The row is w + cW long so that it
    // also fills the corner below the column, up to x = 408.
    case 5:
      fold(0, -h, cW, h, n, sw, sh);
      fold(-w, 0, w + cW, cH, n, sw, sh);
      break;
    case 6:
      fold(w, -h, -cW, h, n + 1, -sw, sh);
      fold(2 * w, 0, -w - cW, cH, n + 1, -sw, sh);
      break;
    case 7:
      fold(w, 2 * h, -cW, -h, n + 1, -sw, -sh);
      fold(2 * w, h, -w - cW, -cH, n + 1, -sw, -sh);
      break;
    case 8:
      fold(0, 2 * h, cW, -h, n + 1, sw, -sh);
      fold(-w, h, w + cW, -cH, n + 1, sw, -sh);
      break;
    // Two strips start at the side edges and meet in the middle, so they move half of W / n per
    // step; case 10 runs the same movement from the middle outwards.
    case 9: {
      const LD s = FDiv(W, 2 * n);  // W divided by the integer 2n
      fold(0, 0, Ceil(s), h, n, s, 0);
      fold(w, 0, -Ceil(s), h, n + 1, -s, 0);
      break;
    }
    case 10: {
      const LD s = sw / 2;  // (W/n)/2
      fold(w2, 0, Ceil(s), h, n, s, 0);
      fold(w2, 0, -Ceil(s), h, n + 1, -s, 0);
      break;
    }
    // Four blocks of a quarter of the picture start diagonally outside the corners. For w = 800
    // the left ones begin at x = -400 and have covered those 400 pixels after n steps.
    case 11: {
      const LD sx = FDiv(W / 2, n), sy = FDiv(H / 2, n);  // (W/2)/n, (H/2)/n
      fold(-w2, -h2, w2, h2, n + 1, sx, sy);
      fold(w + w2, h + h2, -w2, -h2, n + 1, -sx, -sy);
      fold(w + w2, -h2, -w2, h2, n + 2, -sx, sy);
      fold(-w2, h + h2, w2, -h2, n + 2, sx, -sy);
      break;
    }
    // A pinwheel: the four strips sweep one quadrant each, clockwise from the top left: right,
    // down, left, up. The last two have positive sizes although they move left and up, so they
    // start just outside the picture.
    case 12: {
      const LD sx = FDiv(W / 2, n), sy = FDiv(H / 2, n);  // (W/2)/n, (H/2)/n
      fold(0, 0, Ceil(sw / 2), Ceil(H / 2), n + 1, sx, 0);
      fold(w2, 0, Ceil(W / 2), Ceil(sh / 2), n + 1, 0, sy);
      fold(w, h2, Ceil(sw / 2), Ceil(H / 2), n + 1, -sx, 0);
      fold(0, h, Ceil(W / 2), Ceil(sh / 2), n + 1, 0, -sy);
      break;
    }
    case 13:
      for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0)
          fold(Round(static_cast<LD>(w * i) / 10), 0, Ceil(W / 10), cH, n, 0, sh);
        else
          fold(Round(static_cast<LD>(w * i) / 10), h, Ceil(W / 10), -cH, n + 1, 0, -sh);
      }
      break;
    // Column i starts i half-heights above the picture and gets i times n / 2 extra steps to make
    // up for it. With h = 600 and n = 64, column 2 starts at -600 and moves 128 * 9.375 = 1200,
    // ending at 600.
    case 14:
      for (int i = 0; i < 10; ++i)
        fold(Round(static_cast<LD>(w * i) / 10), Round(0.5L * H * i - static_cast<LD>(i * h)), Ceil(W / 10), cH,
             n + i * IDiv(n, 2), 0, sh);
      break;
    case 15:
      for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0)
          fold(0, Round(static_cast<LD>(h * i) / 10), cW, Ceil(H / 10), n, sw, 0);
        else
          fold(w, Round(static_cast<LD>(h * i) / 10), -cW, Ceil(H / 10), n + 1, -sw, 0);
      }
      break;
    case 16:
      for (int i = 0; i < 10; ++i)
        fold(Round(0.5L * W * i - static_cast<LD>(i * w)), Round(static_cast<LD>(h * i) / 10), cW, Ceil(H / 10),
             n + i * IDiv(n, 2), sw, 0);
      break;
    case 17:
      fold(0, 0, w2, cH, n, 0, sh);
      fold(w2, h, w, -cH, n + 1, 0, -sh);
      break;
    case 18:
      fold(0, 0, cW, h2, n, sw, 0);
      fold(w, h2, -cW, h, n + 1, -sw, 0);
      break;
    // Strips from the left and from the right meet on a diagonal. With w = 800, row 4 from the
    // left starts at -800 and runs 1.6n steps to x = 480; its partner, j = 7, starts at 2000 and
    // runs 1.9n steps to the same 480. For j = 1 the row is y = h, just below the picture. Case 20
    // does the same with columns.
    case 19: {
      const LD stagger = 0.15L * n;
      for (int i = 0; i < 10; ++i)
        fold(Round(0.75L * W * i - static_cast<LD>(i * w)), h * i / 10, Ceil(sw + 1), Ceil(H / 10),
             Round(i * stagger + n), sw, 0);
      for (int j = 1; j <= 10; ++j)
        fold(Round(static_cast<LD>(j * w) - 0.75L * W * (j - 1)), h * (11 - j) / 10, -Ceil(sw + 1), Ceil(H / 10),
             Round((j - 1) * stagger + n), -sw, 0);
      break;
    }
    case 20: {
      const LD stagger = 0.15L * n;
      for (int i = 0; i < 10; ++i)
        fold(w * i / 10, Round(0.75L * H * i - static_cast<LD>(i * h)), Ceil(W / 10), Ceil(sh + 1),
             Round(i * stagger + n), 0, sh);
      for (int j = 1; j <= 10; ++j)
        fold(w * (11 - j) / 10, Round(static_cast<LD>(j * h) - 0.75L * H * (j - 1)), Ceil(W / 10), -cH,
             Round((j - 1) * stagger + n), 0, -sh);
      break;
    }
    // Strips half a step wide leave stripes open, and the strip from the other side fills them.
    // With w = 800 and m = 100 the step is 8: the left strip covers 0..3, 8..11 and so on, the
    // right one 4..7, 12..15. Limiting m to w / 2 keeps a step at 2 pixels or more.
    case 21: {
      const int m = std::min(n, w2);
      const LD s = FDiv(W, m);
      fold(0, 0, Ceil(s / 2), h, m, s, 0);
      fold(w, 0, -Ceil(s / 2), h, m, -s, 0);
      break;
    }
    case 22: {
      const int m = std::min(n, h2);
      const LD s = FDiv(H, m);
      fold(0, 0, w, Ceil(s / 2), m, 0, s);
      fold(0, h, w, -Ceil(s / 2), m, 0, -s);
      break;
    }
    // Like case 21, but the second strip starts a whole width beyond the right edge and has 2 * m
    // steps, so it enters when the first has crossed the picture.
    case 23: {
      const int m = std::min(n, w2);
      const LD s = FDiv(W, m);
      fold(0, 0, Ceil(s / 2), h, m, s, 0);
      fold(2 * w, 0, -Ceil(s / 2 + 1), h, 2 * m, -s, 0);
      break;
    }
    case 24: {
      const int m = std::min(n, h2);
      const LD s = FDiv(H, m);
      fold(0, 0, w, Ceil(s / 2), m, 0, s);
      fold(0, 2 * h, w, -Ceil(s / 2 + 1), 2 * m, 0, -s);
      break;
    }
    // Cases 25 to 34 cut the picture into 32 bands. Where the odd bands start a picture size
    // farther out, with about 2n steps, they enter after the even ones are done; in cases 29 and
    // 34 both sets run at once from opposite sides.
    case 25:
      for (int k = 0; k < 32; ++k) {
        if (k % 2 == 0)
          fold(0, k * h32, cW, h32, n, sw, 0);
        else
          fold(-w, k * h32, cW, h32, 2 * n, sw, 0);
      }
      break;
    case 26:
      for (int k = 0; k < 32; ++k) {
        if (k % 2 == 0)
          fold(w, k * h32, -cW, h32, n + 1, -sw, 0);
        else
          fold(2 * w, k * h32, -cW, h32, 2 * n + 1, -sw, 0);
      }
      break;
    case 27:
      for (int k = 0; k < 32; ++k) {
        if (k % 2 == 0)
          fold(0, k * h32, cW, h32, n, sw, 0);
        else
          fold(2 * w, k * h32, -cW, h32, 2 * n + 1, -sw, 0);
      }
      break;
    case 28:
      for (int k = 0; k < 32; ++k) {
        if (k % 2 == 0)
          fold(w, k * h32, -cW, h32, n + 1, -sw, 0);
        else
          fold(-w, k * h32, cW, h32, 2 * n, sw, 0);
      }
      break;
    case 29:
      for (int k = 0; k < 32; ++k) {
        if (k % 2 == 0)
          fold(0, k * h32, cW, h32, n, sw, 0);
        else
          fold(w, k * h32, -cW, h32, n + 1, -sw, 0);
      }
      break;
    case 30:
      for (int k = 0; k < 32; ++k) {
        if (k % 2 == 0)
          fold(k * w32, 0, w32, cH, n, 0, sh);
        else
          fold(k * w32, -h, w32, cH, 2 * n, 0, sh);
      }
      break;
    case 31:
      for (int k = 0; k < 32; ++k) {
        if (k % 2 == 0)
          fold(k * w32, h, w32, -cH, n + 1, 0, -sh);
        else
          fold(k * w32, 2 * h, w32, -cH, 2 * n + 1, 0, -sh);
      }
      break;
    case 32:
      for (int k = 0; k < 32; ++k) {
        if (k % 2 == 0)
          fold(k * w32, 0, w32, cH, n, 0, sh);
        else
          fold(k * w32, 2 * h, w32, -cH, 2 * n + 1, 0, -sh);
      }
      break;
    case 33:
      for (int k = 0; k < 32; ++k) {
        if (k % 2 == 0)
          fold(k * w32, h, w32, -cH, n + 1, 0, -sh);
        else
          fold(k * w32, -h, w32, cH, 2 * n, 0, sh);
      }
      break;
    case 34:
      for (int k = 0; k < 32; ++k) {
        if (k % 2 == 0)
          fold(k * w32, 0, w32, cH, n, 0, sh);
        else
          fold(k * w32, h, w32, -cH, n + 1, 0, -sh);
      }
      break;
    case 35:
    case 36:
    case 37:
    case 38: {
      // Vertical and horizontal lines at once; both use the m of the height.
      const int m = std::min(n, h2);
      const LD sx = FDiv(W, m), sy = FDiv(H, m);
      // The first lines come from the left and bottom for 35, left and top for 36, right and
      // bottom for 37, right and top for 38. The strips that fill the gaps come from the opposite
      // sides after m steps.
      const bool fromRight = sub == 37 || sub == 38;
      const bool fromBottom = sub == 35 || sub == 37;
      if (fromRight)
        fold(w - 1, 0, -Ceil(sx / 2), h, m, -sx, 0);
      else
        fold(0, 0, Ceil(sx / 2), h, m, sx, 0);
      if (fromBottom) {
        fold(0, h - 1, w, -Ceil(sy / 2), m, 0, -sy);
        fold(0, -h - 1, w, Ceil(sy / 2 + 1), 2 * m, 0, sy);
      } else {
        fold(0, 0, w, Ceil(sy / 2), m, 0, sy);
        fold(0, 2 * h, w, -Ceil(sy / 2 + 1), 2 * m, 0, -sy);
      }
      if (fromRight)
        fold(-w - 1, 0, Ceil(sx / 2 + 1), h, 2 * m, sx, 0);
      else
        fold(2 * w, 0, -Ceil(sx / 2 + 1), h, 2 * m, -sx, 0);
      break;
    }
    // The columns fill one after another, alternately downwards and upwards: column i waits i
    // picture heights away and needs (i + 1) * M steps. With n = 60, M is 20 and the last column,
    // i = 9, ends after 201 steps. Case 40 does this with rows.
    case 39: {
      const int M = std::max(4, IDiv(n, 3));
      const LD s = H / M;
      for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0)
          fold(Round(static_cast<LD>(w * i) / 10), -i * h, Ceil(W / 10), Ceil(s), (i + 1) * M, 0, s);
        else
          fold(Round(static_cast<LD>(w * i) / 10), (i + 1) * h, Ceil(W / 10), -Ceil(s), (i + 1) * M + 1, 0, -s);
      }
      break;
    }
    case 40: {
      const int M = std::max(4, IDiv(n, 3));
      const LD s = W / M;
      for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0)
          fold(-i * w, Round(static_cast<LD>(h * i) / 10), Ceil(s), Ceil(H / 10), (i + 1) * M, s, 0);
        else
          fold((i + 1) * w, Round(static_cast<LD>(h * i) / 10), -Ceil(s), Ceil(H / 10), (i + 1) * M + 1, -s, 0);
      }
      break;
    }
    case 41: {
      // Four passes, each a picture-width behind the previous one and
      // shifted by a quarter of a step.
      const int m = std::min(IDiv(n, 4), h / 4);
      // For w = 800 and m = 25 the step is 32 and q is 8: pass 0 covers 0..7, 32..39 and so on,
      // pass 1 covers 8..15, 40..47, until pass 3 closes the last gaps after 4 * m steps.
      const LD s = FDiv(W, m);
      const int q = Ceil(s / 4);
      for (int k = 0; k < 4; ++k) fold(k * q - k * w, 0, q, h, (k + 1) * m, s, 0);
      break;
    }
    case 42: {
      const int m = std::min(IDiv(n, 4), h / 4);
      const LD s = FDiv(H, m);
      const int q = Ceil(s / 4);
      for (int k = 0; k < 4; ++k) fold(0, k * q - k * h, w, q, (k + 1) * m, 0, s);
      break;
    }
    default: break;
  }
  return p;
}

bool StepFolds(std::vector<TFold>& folds, const PiecePublisher& publish) {
  bool more = false;
  for (TFold& f : folds) {
    // Step has to stand before the ||: the other way round, the first strip with steps left would
    // keep the later ones from moving.
    more = f.Step() || more;
    // Published after the step, so the starting position itself is not shown.
    publish(*f.Source(), f.SourceRect(), f.DestRect());
  }
  return more;
}

namespace {

class UnfoldEffectFrames : public EffectFrames {
 public:
  UnfoldEffectFrames(int sub, int w, int h, int n, const Bitmap32& newPicture)
      : folds_(MakeUnfoldPieces(sub, w, h, n, newPicture)) {}
  FramePacing Pacing() const override { return FramePacing::StopAfterDrawing; }
  int FrameCount() const override { return count_; }
  // The frame number is unused, since a call moves the strips on by one step. The callback drops
  // the bitmap it is given because PublishKind::New already names the new picture.
  void DrawFrame(int, FrameSink& sink) override {
    StepFolds(folds_, [&sink](const Bitmap32&, const Rect& src, const Rect& dst) {
      sink.Publish(PublishKind::New, src, dst);
    });
  }

 private:
  std::vector<TFold> folds_;
  // Has to be declared after folds_, from which it is initialised; it is taken before any strip
  // has moved.
  int count_ = PieceFrameCount(folds_);
};

}  // namespace

EffectFramesPtr UnfoldFrames(int sub, int w, int h, int n, const Bitmap32& newPicture) {
  return std::make_unique<UnfoldEffectFrames>(sub, w, h, n, newPicture);
}

}  // namespace glimmer
