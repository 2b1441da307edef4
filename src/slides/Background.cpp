/*
 * Fills a bitmap with a two-colour gradient, or draws a picture on it tiled, centred or scaled to
 * fit. PaintGradient hands PaintStyle either the canvas itself or a scratch bitmap, and PaintStyle
 * covers all of it in one style. Plain bands are filled directly; overlapping shapes go through
 * helpers that either paint the topmost shape first and remember what is covered, or walk the rows
 * and visit just the shapes on each. For pictures, BackgroundPictureSize answers the loader's
 * question about size, LoadBackgroundPicture returns the pixels, and DrawBackgroundPicture places
 * them by the same mode values.
 */
#include "slides/Background.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstddef>
#include <iterator>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "gfx/Arith.h"
#include "gfx/ImageCodec.h"
#include "gfx/PixelMath.h"
#include "gfx/PixelRows.h"
#include "gfx/PolygonSpans.h"
#include "gfx/Region.h"
#include "gfx/Resample.h"
#include "platform/Trace.h"
#include "slides/Fitting.h"

namespace glimmer {

// Turns a style number from 1 to 8 into the code PaintStyle switches on: 2 gives 0, 7 gives 10.
// Numbers outside that range fall back to the code of style 1.
int GradientStyleTable(int gradientStyle) {
  static constexpr int kCodes[] = {1, 0, 2, 3, 4, 5, 10, 12};
  if (gradientStyle < 1 || gradientStyle > 8) return kCodes[0];
  return kCodes[gradientStyle - 1];
}

// Colour i of a run from color1 (i = 0) to color2 (i = n), channel by channel. A falling channel
// works too, since the difference is signed: from 200 to 100 at i = 51 of 255 gives 200 - 20 =
// 180.
Pixel GradientStep(Color color1, Color color2, int i, int n) {
  auto channel = [&](int shift) {
    const int c1 = static_cast<int>((color1 >> shift) & 0xFF);
    const int c2 = static_cast<int>((color2 >> shift) & 0xFF);
    return static_cast<uint32_t>(c1 + MulDiv(i, c2 - c1, n)) & 0xFFu;
  };
  // Color keeps red in the low byte and Pixel keeps blue there, so red and blue change places
  // here. The result is opaque.
  const uint32_t r = channel(0), g = channel(8), b = channel(16);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

namespace {

// Fills [p, end); nothing when end <= p.
inline void FillPixels(Pixel* p, Pixel* end, Pixel value) {
  // The test must come before the cast: a negative difference would turn into a huge size_t.
  if (end > p) FillRow(p, static_cast<size_t>(end - p), value);
}

// Paints shapes from the last to the first, each pixel only where no later
// shape has painted yet: the result equals painting them in order with later
// shapes over earlier ones, but every pixel is written once.
class TopmostPainter {
 public:
  explicit TopmostPainter(Bitmap32& target) : target_(target), rows_(target.Height()) {}

  // Paints the part of [x0, x1) on row y that is still free, then records the whole span as
  // painted. Spans outside the bitmap are clipped or dropped, so callers may pass shapes that
  // reach past its edges.
  void Span(int y, int x0, int x1, Pixel p) {
    if (y < 0 || y >= target_.Height()) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, target_.Width());
    if (x0 >= x1) return;
    auto& painted = rows_[y];
    Pixel* row = target_.Row(y);
    // Nested shapes keep one painted interval per row: the common case.
    if (painted.empty()) {
      FillPixels(row + x0, row + x1, p);
      painted.push_back({x0, x1});
      return;
    }
    // The span meets the single run, so at most two pieces stick out. With [10, 20) painted, a
    // span [5, 25) fills [5, 10) and [20, 25), and the run becomes [5, 25).
    if (painted.size() == 1 && painted[0].first <= x1 && painted[0].second >= x0) {
      auto& iv = painted[0];
      if (x0 < iv.first) FillPixels(row + x0, row + iv.first, p);
      if (x1 > iv.second) FillPixels(row + iv.second, row + x1, p);
      iv = {std::min(iv.first, x0), std::max(iv.second, x1)};
      return;
    }
    // First interval that ends at or after x0 (touching ones merge too).
    auto first = std::lower_bound(painted.begin(), painted.end(), x0,
                                  [](const std::pair<int, int>& iv, int x) { return iv.second < x; });
    auto it = first;
    int cursor = x0;
    int mergedStart = x0, mergedEnd = x1;
    // Fills the gaps between the runs the span meets; cursor is the first column not yet dealt
    // with. With [2, 4) and [8, 10) painted, a span [3, 9) fills just [4, 8), and one run [2, 10)
    // replaces both.
    for (; it != painted.end() && it->first <= x1; ++it) {
      if (it->first > cursor) FillPixels(row + cursor, row + std::min(it->first, x1), p);
      cursor = std::max(cursor, it->second);
      mergedStart = std::min(mergedStart, it->first);
      mergedEnd = std::max(mergedEnd, it->second);
    }
    if (cursor < x1) FillPixels(row + cursor, row + x1, p);
    // Inserting where the merged runs stood keeps the list sorted, also when the span met no run
    // and nothing is erased.
    auto at = painted.erase(first, it);
    painted.insert(at, {mergedStart, mergedEnd});
  }

  // Inside this class the members Rect and Span hide the types of the same names, hence the
  // glimmer:: in front of the types.
  void Rect(const glimmer::Rect& r, Pixel p) {
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, target_.Height()); ++y) Span(y, r.Left, r.Right, p);
  }

  void Shape(const Region& region, Pixel p) {
    for (const glimmer::Span& s : region.Spans()) Span(s.Y, s.X0, s.X1, p);
  }

  // What no shape covered keeps the scratch bitmap's initial zero.
  void FillRest(Pixel p) {
    // Needed when the target is the caller's canvas, which may still hold old pixels. Being a
    // Span, it leaves the painted shapes alone.
    for (int y = 0; y < target_.Height(); ++y) Span(y, 0, target_.Width(), p);
  }

 private:
  Bitmap32& target_;
  // For each row, the painted runs as half-open [first, second), sorted and neither overlapping
  // nor touching. The binary search in Span depends on this order, and its merging restores it.
  std::vector<std::vector<std::pair<int, int>>> rows_;
};

// Shapes of up to four corners, painted row by row: each row visits only
// the shapes that reach it, in list order, stepping their edges on.
class RowPainter {
 public:
  void Add(std::initializer_list<Point> corners) {
    MonotoneSpans shape(corners.begin(), corners.size());
    // The index is taken before shapes_ grows, so it is the one this shape gets below. It also
    // leaves generic_ in ascending order of index, which Run relies on.
    if (!shape.Valid()) generic_.push_back({shapes_.size(), PolygonSpans(corners)});
    shapes_.push_back(shape);
  }

  // For every row: begin(row), then paint(row, k, x0, x1) for the spans of
  // the shapes k in list order, clipped to the bitmap, then end(row).
  template <typename Paint, typename Begin, typename End>
  void Run(Bitmap32& bmp, Paint&& paint, Begin&& begin, End&& end) {
    const int W = bmp.Width(), H = bmp.Height();
    // Shapes by their first row; the active list stays in list order.
    std::vector<std::vector<uint32_t>> starting(H);
    std::vector<int> bottoms(shapes_.size(), 0);
    // Files each shape under its first visible row and notes the row after its last. A shape from
    // row -5 to 3 starts at row 0 and is dropped at row 3; one wholly outside is never filed.
    // Shapes without a valid monotone form count as reaching all rows.
    for (size_t k = 0; k < shapes_.size(); ++k) {
      const MonotoneSpans& s = shapes_[k];
      const int64_t top = std::max<int64_t>(s.Valid() ? s.Top() : 0, 0);
      const int64_t bottom = std::min<int64_t>(s.Valid() ? s.Bottom() : H, H);
      if (top >= bottom) continue;
      shapes_[k].StartAt(top);
      bottoms[k] = static_cast<int>(bottom);
      starting[top].push_back(static_cast<uint32_t>(k));
    }
    for (auto& [k, g] : generic_) g.StartAt(0);
    std::vector<uint32_t> active, merged;
    size_t nextGeneric = 0;
    for (int y = 0; y < H; ++y) {
      if (!starting[y].empty()) {
        merged.clear();
        // Both lists ascend by index, so the merge does too. Painting order, and with it which
        // shape ends up on top, depends on that.
        std::merge(active.begin(), active.end(), starting[y].begin(), starting[y].end(), std::back_inserter(merged));
        active.swap(merged);
      }
      Pixel* row = bmp.Row(y);
      begin(row);
      auto clipped = [&](uint32_t k, int64_t x0, int64_t x1) {
        x0 = std::max<int64_t>(x0, 0);
        x1 = std::min<int64_t>(x1, W);
        if (x0 < x1) paint(row, k, x0, x1);
      };
      // Finished shapes are squeezed out during the walk: kept never passes the reading position,
      // so no unread entry is overwritten. The list is cut to length after the loop.
      size_t kept = 0;
      // active and generic_ ascend by the same index, and generic shapes stay active on all rows,
      // so one cursor moving forward finds each of them; it starts over on each row.
      nextGeneric = 0;
      for (uint32_t k : active) {
        if (y >= bottoms[k]) continue;
        active[kept++] = k;
        if (!shapes_[k].Valid()) {
          while (generic_[nextGeneric].first != k) ++nextGeneric;
          generic_[nextGeneric].second.Row(y, [&](int64_t, int64_t x0, int64_t x1) { clipped(k, x0, x1); });
          continue;
        }
        int64_t x0, x1;
        shapes_[k].Row(y, x0, x1);
        clipped(k, x0, x1);
      }
      active.resize(kept);
      end(row);
    }
  }

  // Shapes painted in order over a row that starts black with alpha 0, the
  // scratch bitmap's initial value.
  template <typename Paint>
  void Run(Bitmap32& bmp, Paint&& paint) {
    // The row is cleared first because the bitmap may be the caller's canvas with old pixels in
    // it.
    const int W = bmp.Width();
    Run(bmp, paint, [W](Pixel* row) { FillPixels(row, row + W, 0); }, [](Pixel*) {});
  }

 private:
  std::vector<MonotoneSpans> shapes_;
  std::vector<std::pair<size_t, PolygonSpans>> generic_;  // shapes of another kind, by index
};

// One row of TopmostPainter: spans come from the last shape to the first and
// each paints only where none before it has.
class TopmostRow {
 public:
  explicit TopmostRow(int width) : width_(width) {}

  // Must run before the first Span of a row; otherwise the runs of the row before would hide parts
  // of this one.
  void Begin(Pixel*) { painted_.clear(); }

  // Works like TopmostPainter::Span, but for the current row only. On an empty list the search
  // finds nothing, and the general path below fills the whole span and records it.
  void Span(Pixel* row, int64_t x0, int64_t x1, Pixel p) {
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, width_);
    if (x0 >= x1) return;
    // Overlapping or touching the one painted run: the common case.
    if (painted_.size() == 1 && painted_[0].first <= x1 && painted_[0].second >= x0) {
      auto& iv = painted_[0];
      if (x0 < iv.first) FillPixels(row + x0, row + iv.first, p);
      if (x1 > iv.second) FillPixels(row + iv.second, row + x1, p);
      iv = {std::min(iv.first, x0), std::max(iv.second, x1)};
      return;
    }
    auto first = std::lower_bound(painted_.begin(), painted_.end(), x0,
                                  [](const std::pair<int64_t, int64_t>& iv, int64_t x) { return iv.second < x; });
    auto it = first;
    int64_t cursor = x0, mergedStart = x0, mergedEnd = x1;
    for (; it != painted_.end() && it->first <= x1; ++it) {
      if (it->first > cursor) FillPixels(row + cursor, row + std::min(it->first, x1), p);
      cursor = std::max(cursor, it->second);
      mergedStart = std::min(mergedStart, it->first);
      mergedEnd = std::max(mergedEnd, it->second);
    }
    if (cursor < x1) FillPixels(row + cursor, row + x1, p);
    auto at = painted_.erase(first, it);
    painted_.insert(at, {mergedStart, mergedEnd});
  }

 private:
  int width_;
  std::vector<std::pair<int64_t, int64_t>> painted_;
};

// For styles whose colour depends on the column alone: row 0 must be complete before the call.
void CopyRowDown(Bitmap32& b) {
  for (int y = 1; y < b.Height(); ++y) std::copy(b.Row(0), b.Row(0) + b.Width(), b.Row(y));
}

// Covers the whole bitmap, whose size sets the extent of the gradient. Width and height must be
// above 0, which PaintGradient checks, as some styles write row 0 unconditionally.
void PaintStyle(Bitmap32& bmp, int code, Color c1, Color c2) {
  const int W = bmp.Width();
  const int H = bmp.Height();
  switch (code) {
    case kGradientLeftRight: {
      Pixel* row = bmp.Row(0);
      for (int i = 0; i <= 255; ++i) {
        // Band i ends where band i + 1 begins, so no column is missed: at W = 1024, band 3 is [12,
        // 16). Below 256 columns some bands are empty and are skipped.
        const int x0 = std::max(MulDiv(i, W, 256), 0), x1 = std::min(MulDiv(i + 1, W, 256), W);
        if (x0 < x1) std::fill(row + x0, row + x1, GradientStep(c1, c2, i, 255));
      }
      CopyRowDown(bmp);
      return;
    }
    case kGradientTopBottom:
      for (int i = 0; i <= 255; ++i) {
        const Pixel p = GradientStep(c1, c2, i, 255);
        for (int y = std::max(MulDiv(i, H, 256), 0); y < std::min(MulDiv(i + 1, H, 256), H); ++y) {
          std::fill(bmp.Row(y), bmp.Row(y) + W, p);
        }
      }
      return;
    case kGradientRowsToMiddle: {
      const int R = H / 2;
      // Works inward from both edges, and a later step overwrites an earlier one. At H = 4, R is
      // 2: step 1 paints rows 1 and 2, then step 2 paints both again in color2.
      for (int i = 0; i <= R; ++i) {
        const Pixel p = GradientStep(c1, c2, i, R);
        for (int y : {i, H - 1 - i}) {
          if (y >= 0 && y < H) std::fill(bmp.Row(y), bmp.Row(y) + W, p);
        }
      }
      return;
    }
    case kGradientColumnsToMiddle: {
      const int R = W / 2;
      Pixel* row = bmp.Row(0);
      for (int i = 0; i <= R; ++i) {
        const Pixel p = GradientStep(c1, c2, i, R);
        for (int x : {i, W - 1 - i}) {
          if (x >= 0 && x < W) row[x] = p;
        }
      }
      CopyRowDown(bmp);
      return;
    }
    case kGradientEllipses: {
      struct Box {
        glimmer::Rect r;
        Pixel p;
      };
      std::vector<Box> boxes;
      // The boxes start about a quarter of the size beyond each side, so that the outer ellipses
      // also cover the corners. At W = 620, dx is 3: step 0 spans -152 to 776, step 154 spans 310
      // to 314.
      double x1 = -W / 4.0, x2 = W + W / 4.0 + 4, y1 = -H / 4.0, y2 = H + H / 4.0 + 4;
      const double dx = (W / 4.0 + W / 2.0) / 155, dy = (H / 4.0 + H / 2.0) / 155;
      for (int i = 0; i <= 155; ++i) {
        x1 += dx;
        x2 -= dx;
        y1 += dy;
        y2 -= dy;
        boxes.push_back({glimmer::Rect{Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2)}, GradientStep(c1, c2, i, 155)});
      }
      TopmostPainter painter(bmp);
      for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) painter.Shape(Region::Ellipse(it->r), it->p);
      painter.FillRest(0);
      return;
    }
    case kGradientRectangles: {
      std::vector<std::pair<glimmer::Rect, Pixel>> rects;
      double x1 = 0, y1 = 0, x2 = W, y2 = H;
      const double dx = W / 2.0 / 255, dy = H / 2.0 / 255;
      for (int i = 0; i <= 255; ++i) {
        // At W = 510 each step moves both sides in by one column, so step 10 spans [10, 500). A
        // rectangle that has shrunk to no width paints nothing.
        rects.push_back({glimmer::Rect{Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2)}, GradientStep(c1, c2, i, 255)});
        x1 += dx;
        x2 -= dx;
        y1 += dy;
        y2 -= dy;
      }
      TopmostPainter painter(bmp);
      for (auto it = rects.rbegin(); it != rects.rend(); ++it) painter.Rect(it->first, it->second);
      painter.FillRest(0);
      return;
    }
    case kGradientTriangleFans: {
      // The fans share only edges, apart from slivers past the corners, so
      // painting them in order writes each pixel about once.
      const Point m{W / 2, H / 2};
      RowPainter painter;
      std::vector<Pixel> colours;
      colours.reserve(4 * 256);
      for (int i = 0; i <= 255; ++i) {
        const int x1 = MulDiv(i, W, 255), x2 = MulDiv(i + 1, W, 255);
        const int y1 = MulDiv(i, H, 255), y2 = MulDiv(i + 1, H, 255);
        painter.Add({m, {0, y1}, {0, y2}});
        painter.Add({m, {W, H - y1}, {W, H - y2}});
        painter.Add({m, {x1, 0}, {x2, 0}});
        painter.Add({m, {W - x1, H}, {W - x2, H}});
        // Four entries for the four triangles just added, so that colours[k] belongs to shape k:
        // shape 9 is the right-hand triangle of step 2.
        colours.insert(colours.end(), 4, GradientStep(c1, c2, i, 255));
      }
      painter.Run(bmp, [&](Pixel* row, size_t k, int64_t x0, int64_t x1) { FillPixels(row + x0, row + x1, colours[k]); });
      return;
    }
    case kGradientDiagonal: {
      // Every quadrilateral holds the diagonal from (0, H) to (W, 0), so on
      // each row the later ones, taken first, cover one growing run around
      // it; each earlier one only adds what sticks out at its two ends.
      RowPainter painter;
      std::vector<Pixel> colours;
      colours.reserve(256);
      // Runs backwards because TopmostRow wants the topmost shape first while RowPainter hands
      // shapes over in the order they were added. Shape 0 is thus step 255.
      for (int i = 255; i >= 0; --i) {
        const int x = MulDiv(i, W / 2, 255), y = MulDiv(i, H / 2, 255);
        // At step 0 these are the corners of the bitmap; by step 255 the first and third have
        // moved to the centre and little but the diagonal is left.
        painter.Add({{x, y}, {0, H}, {W - x, H - y}, {W, 0}});
        colours.push_back(GradientStep(c1, c2, i, 255));
      }
      TopmostRow topmost(W);
      painter.Run(
          bmp, [&](Pixel* row, size_t k, int64_t x0, int64_t x1) { topmost.Span(row, x0, x1, colours[k]); },
          [&](Pixel* row) { topmost.Begin(row); }, [&](Pixel* row) { topmost.Span(row, 0, W, 0); });
      return;
    }
    default:
      bmp.Clear(0);
      return;
  }
}

}  // namespace

// Only the right and bottom edges of rect count: the gradient runs from the canvas's origin to
// there. An empty extent leaves the canvas untouched.
void PaintGradient(Bitmap32& canvas, int styleCode, Color color1, const Rect& rect, Color color2) {
  const int W = rect.Right, H = rect.Bottom;
  if (W <= 0 || H <= 0) return;
  if (canvas.Width() == W && canvas.Height() == H) {
    PaintStyle(canvas, styleCode, color1, color2);  // the copy would cover it exactly
    return;
  }
  // PaintStyle takes its extent from the bitmap, so a gradient of another size than the canvas
  // needs a bitmap of its own.
  Bitmap32 scratch(W, H);
  PaintStyle(scratch, styleCode, color1, color2);
  CopyRect(canvas, 0, 0, scratch, scratch.BoundsRect());
}

// Accepts the extension with or without its dot and in either case: ".PNG" becomes "png".
bool PictureDrawsWithAlpha(std::string_view ext) {
  std::string e;
  for (char c : ext) {
    // tolower is undefined for negative values other than EOF, which a plain char beyond ASCII can
    // be.
    if (c != '.') e += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return e == "png" || e == "gif" || e == "ico";
}

namespace {

// Draws picture unscaled with its top left corner at (x, y), clipped to area. The rows are written
// without further checks, so area must lie within the canvas.
void DrawNatural(Bitmap32& canvas, const Rect& area, int x, int y, const Bitmap32& picture, bool useAlpha) {
  const Rect d = Intersect(Rect{x, y, x + picture.Width(), y + picture.Height()}, area);
  if (d.IsEmpty()) return;
  for (int row = d.Top; row < d.Bottom; ++row) {
    // Skips what the clipping cut off: with x = -10 and area starting at 0, reading begins at the
    // picture's column 10.
    const Pixel* s = picture.Row(row - y) + (d.Left - x);
    Pixel* t = canvas.Row(row) + d.Left;
    if (!useAlpha) {
      std::copy(s, s + d.Width(), t);
      continue;
    }
    for (int i = 0; i < d.Width(); ++i) {
      const uint32_t a = s[i] >> 24;
      if (a == 255) {
        t[i] = s[i];
      } else if (a != 0) {
        // Partly transparent pixels mix with what is already there, and the result is made opaque
        // again; alpha 0 leaves the canvas pixel alone.
        t[i] = Opaque(BlendColour(t[i], s[i], a));
      }
    }
  }
}

void DrawFitted(Bitmap32& canvas, int width, int height, const Rect& r, const Bitmap32& picture, bool useAlpha) {
  if (width <= 0 || height <= 0) return;
  const Rect area = Intersect(Rect{0, 0, width, height}, canvas.BoundsRect());
  if (r.IsEmpty() || area.IsEmpty()) return;
  try {
    Bitmap32 onBlack(picture.Width(), picture.Height());
    onBlack.Clear(0xFF000000u);
    // The alpha is used up here, against black, before scaling; the canvas plays no part in the
    // blend.
    DrawNatural(onBlack, onBlack.BoundsRect(), 0, 0, picture, useAlpha);
    if (area == canvas.BoundsRect()) {
      ComposePicture(onBlack, canvas, r, nullptr);
    } else {
      // Only the given area of a larger canvas takes part.
      Bitmap32 work(area.Right, area.Bottom);
      // Starting from the canvas's own pixels means that whatever the scaling step leaves alone
      // returns unchanged in the copy back.
      CopyRect(work, 0, 0, canvas, work.BoundsRect());
      ComposePicture(onBlack, work, r, nullptr);
      CopyRect(canvas, 0, 0, work, work.BoundsRect());
    }
  } catch (const std::exception&) {
    // A picture that cannot be drawn scaled leaves the background as it is.
  }
}

}  // namespace

void DrawBackgroundPicture(Bitmap32& canvas, int width, int height, int mode, const Bitmap32& picture,
                           bool useAlpha) {
  Trace("Stretch mode = " + std::to_string(mode));
  const int pw = picture.Width(), ph = picture.Height();
  const Rect area = Intersect(Rect{0, 0, width, height}, canvas.BoundsRect());
  if (mode == kBackgroundTile) {
    if (pw <= 0 || ph <= 0) return;  // nothing to tile, and the steps would not advance
    for (int y = 0; y < height; y += ph) {
      // Tiles start at the origin, and those crossing the right or bottom edge are cut by area.
      for (int x = 0; x < width; x += pw) DrawNatural(canvas, area, x, y, picture, useAlpha);
    }
    return;
  }
  if (mode != kBackgroundFit) {
    const int x = (width - pw) / 2;
    const int y = (height - ph) / 2;
    // Offsets of 0 or more mean the picture goes in unscaled: 200 x 100 in 800 x 600 lands at
    // (300, 250). A larger one falls through to the scaled drawing below.
    if (x >= 0 && y >= 0) {
      DrawNatural(canvas, area, x, y, picture, useAlpha);
      return;
    }
  }
  DrawFitted(canvas, width, height, FitRect(width, height, pw, ph), picture, useAlpha);
}

// The size to ask for when a picture of nw x nh is loaded. Tiles, pictures that already fit
// outside fit mode, and an empty area keep the natural size; the rest take their size from the
// fitted rectangle.
std::pair<int, int> BackgroundPictureSize(int mode, int width, int height, int nw, int nh) {
  if (mode == kBackgroundTile || width <= 0 || height <= 0) return {nw, nh};
  if (mode != kBackgroundFit && nw <= width && nh <= height) return {nw, nh};
  const Rect r = FitRect(width, height, nw, nh);
  if (mode == kBackgroundFit) return {r.Width(), r.Height()};
  return {r.Width() >= width ? width + 1 : r.Width(), r.Height() >= height ? height + 1 : r.Height()};
}

Bitmap32 LoadBackgroundPicture(const std::string& path, int mode, int width, int height) {
  SizedPicture picture;
  LoadPictureFileForSize(
      path, [&](int nw, int nh) { return BackgroundPictureSize(mode, width, height, nw, nh); }, picture);
  // A member of a local variable is not moved by a plain return, so the move is spelled out.
  return std::move(picture.Pixels);
}

}  // namespace glimmer
