#include "slides/Background.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "gfx/Arith.h"
#include "gfx/Region.h"
#include "gfx/Resample.h"
#include "package/Trace.h"
#include "slides/Fitting.h"
#include "slides/PolygonSpans.h"

namespace glimmer {

int GradientStyleTable(int gradientStyle) {
  static constexpr int kCodes[] = {1, 0, 2, 3, 4, 5, 10, 12};
  if (gradientStyle < 1 || gradientStyle > 8) return kCodes[0];
  return kCodes[gradientStyle - 1];
}

Pixel GradientStep(Color color1, Color color2, int i, int n) {
  auto channel = [&](int shift) {
    const int c1 = static_cast<int>((color1 >> shift) & 0xFF);
    const int c2 = static_cast<int>((color2 >> shift) & 0xFF);
    return static_cast<uint32_t>(c1 + MulDiv(i, c2 - c1, n)) & 0xFFu;
  };
  const uint32_t r = channel(0), g = channel(8), b = channel(16);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

namespace {

// Paints shapes from the last to the first, each pixel only where no later
// shape has painted yet: the result equals painting them in order with later
// shapes over earlier ones, but every pixel is written once.
class TopmostPainter {
 public:
  explicit TopmostPainter(Bitmap32& target) : target_(target), rows_(target.Height()) {}

  void Span(int y, int x0, int x1, Pixel p) {
    if (y < 0 || y >= target_.Height()) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, target_.Width());
    if (x0 >= x1) return;
    auto& painted = rows_[y];
    Pixel* row = target_.Row(y);
    // Nested shapes keep one painted interval per row: the common case.
    if (painted.empty()) {
      std::fill(row + x0, row + x1, p);
      painted.push_back({x0, x1});
      return;
    }
    if (painted.size() == 1 && painted[0].first <= x1 && painted[0].second >= x0) {
      auto& iv = painted[0];
      if (x0 < iv.first) std::fill(row + x0, row + iv.first, p);
      if (x1 > iv.second) std::fill(row + iv.second, row + x1, p);
      iv = {std::min(iv.first, x0), std::max(iv.second, x1)};
      return;
    }
    // First interval that ends at or after x0 (touching ones merge too).
    auto first = std::lower_bound(painted.begin(), painted.end(), x0,
                                  [](const std::pair<int, int>& iv, int x) { return iv.second < x; });
    auto it = first;
    int cursor = x0;
    int mergedStart = x0, mergedEnd = x1;
    for (; it != painted.end() && it->first <= x1; ++it) {
      if (it->first > cursor) std::fill(row + cursor, row + std::min(it->first, x1), p);
      cursor = std::max(cursor, it->second);
      mergedStart = std::min(mergedStart, it->first);
      mergedEnd = std::max(mergedEnd, it->second);
    }
    if (cursor < x1) std::fill(row + cursor, row + x1, p);
    auto at = painted.erase(first, it);
    painted.insert(at, {mergedStart, mergedEnd});
  }

  void Rect(const glimmer::Rect& r, Pixel p) {
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, target_.Height()); ++y) Span(y, r.Left, r.Right, p);
  }

  void Shape(const Region& region, Pixel p) {
    for (const glimmer::Span& s : region.Spans()) Span(s.Y, s.X0, s.X1, p);
  }

  // What no shape covered keeps the scratch bitmap's initial zero.
  void FillRest(Pixel p) {
    for (int y = 0; y < target_.Height(); ++y) Span(y, 0, target_.Width(), p);
  }

 private:
  Bitmap32& target_;
  std::vector<std::vector<std::pair<int, int>>> rows_;
};

void CopyRowDown(Bitmap32& b) {
  for (int y = 1; y < b.Height(); ++y) std::copy(b.Row(0), b.Row(0) + b.Width(), b.Row(y));
}

void PaintStyle(Bitmap32& bmp, int code, Color c1, Color c2) {
  const int W = bmp.Width();
  const int H = bmp.Height();
  switch (code) {
    case kGradientLeftRight: {
      Pixel* row = bmp.Row(0);
      for (int i = 0; i <= 255; ++i) {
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
      // The triangles only share edges, so painting them in order writes
      // each pixel about once.
      const Point m{W / 2, H / 2};
      bmp.Clear(0);
      auto fill = [&](std::initializer_list<Point> triangle, Pixel p) {
        PolygonSpans(triangle).ForEach(0, H, [&](int64_t y, int64_t x0, int64_t x1) {
          x0 = std::max<int64_t>(x0, 0);
          x1 = std::min<int64_t>(x1, W);
          if (x0 < x1) std::fill(bmp.Row(static_cast<int>(y)) + x0, bmp.Row(static_cast<int>(y)) + x1, p);
        });
      };
      for (int i = 0; i <= 255; ++i) {
        const int x1 = MulDiv(i, W, 255), x2 = MulDiv(i + 1, W, 255);
        const int y1 = MulDiv(i, H, 255), y2 = MulDiv(i + 1, H, 255);
        const Pixel p = GradientStep(c1, c2, i, 255);
        fill({m, {0, y1}, {0, y2}}, p);
        fill({m, {W, H - y1}, {W, H - y2}}, p);
        fill({m, {x1, 0}, {x2, 0}}, p);
        fill({m, {W - x1, H}, {W - x2, H}}, p);
      }
      return;
    }
    case kGradientDiagonal: {
      TopmostPainter painter(bmp);
      for (int i = 255; i >= 0; --i) {
        const int x = MulDiv(i, W / 2, 255), y = MulDiv(i, H / 2, 255);
        const Pixel p = GradientStep(c1, c2, i, 255);
        PolygonSpans({{x, y}, {0, H}, {W - x, H - y}, {W, 0}}).ForEach(0, H, [&](int64_t row, int64_t x0, int64_t x1) {
          painter.Span(static_cast<int>(row), static_cast<int>(std::max<int64_t>(x0, INT_MIN)),
                       static_cast<int>(std::min<int64_t>(x1, INT_MAX)), p);
        });
      }
      painter.FillRest(0);
      return;
    }
    default:
      bmp.Clear(0);
      return;
  }
}

}  // namespace

void PaintGradient(Bitmap32& canvas, int styleCode, Color color1, const Rect& rect, Color color2) {
  const int W = rect.Right, H = rect.Bottom;
  if (W <= 0 || H <= 0) return;
  if (canvas.Width() == W && canvas.Height() == H) {
    PaintStyle(canvas, styleCode, color1, color2);  // the copy would cover it exactly
    return;
  }
  Bitmap32 scratch(W, H);
  PaintStyle(scratch, styleCode, color1, color2);
  CopyRect(canvas, 0, 0, scratch, scratch.BoundsRect());
}

bool PictureDrawsWithAlpha(std::string_view ext) {
  std::string e;
  for (char c : ext) {
    if (c != '.') e += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return e == "png" || e == "gif" || e == "ico";
}

namespace {

void DrawNatural(Bitmap32& canvas, const Rect& area, int x, int y, const Bitmap32& picture, bool useAlpha) {
  const Rect d = Intersect(Rect{x, y, x + picture.Width(), y + picture.Height()}, area);
  if (d.IsEmpty()) return;
  for (int row = d.Top; row < d.Bottom; ++row) {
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
        t[i] = BlendColour(t[i], s[i], a) | 0xFF000000u;
      }
    }
  }
}

void DrawFitted(Bitmap32& canvas, int width, int height, const Rect& r, const Bitmap32& picture) {
  if (width <= 0 || height <= 0) return;
  const Rect area = Intersect(Rect{0, 0, width, height}, canvas.BoundsRect());
  if (r.IsEmpty() || area.IsEmpty()) return;
  try {
    Bitmap32 onBlack(picture.Width(), picture.Height());
    onBlack.Clear(0xFF000000u);
    DrawNatural(onBlack, onBlack.BoundsRect(), 0, 0, picture, true);
    if (area == canvas.BoundsRect()) {
      ComposePicture(onBlack, canvas, r, nullptr);
    } else {
      // Only the given area of a larger canvas takes part.
      Bitmap32 work(area.Right, area.Bottom);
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
      for (int x = 0; x < width; x += pw) DrawNatural(canvas, area, x, y, picture, useAlpha);
    }
    return;
  }
  if (mode != kBackgroundFit) {
    const int x = (width - pw) / 2;
    const int y = (height - ph) / 2;
    if (x >= 0 && y >= 0) {
      DrawNatural(canvas, area, x, y, picture, useAlpha);
      return;
    }
  }
  DrawFitted(canvas, width, height, FitRect(width, height, pw, ph), picture);
}

}  // namespace glimmer
