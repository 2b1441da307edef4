#include "slides/TextOverlay.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/Arith.h"
#include "gfx/PixelMath.h"
#include "gfx/Resample.h"
#include "slides/Font.h"

namespace glimmer {

Point CaptionPosition(int position, int margin, int w, int h, int SW, int SH) {
  // Margins come from package data. Past this bound a caption is off every
  // screen whatever its width, and the sums below cannot overflow.
  constexpr int kMaxMargin = 1 << 24;
  const int m = std::clamp(margin, -kMaxMargin, kMaxMargin) + 5;
  switch (position) {
    case 0:
      return {m, m};
    case 1:
      return {SW - w - m, m};
    case 2:
      return {(SW - w) / 2, m};
    case 3:
      return {m, SH - h - m};
    case 4:
      return {SW - w - m, SH - h - m};
    case 5:
      return {(SW - w) / 2, SH - h - m};
    default:
      return {(SW - w) / 2, (SH - h) / 2};
  }
}

namespace {

// Sizes come from package data: a cap keeps glyph buffers sane.
int CaptionPoints(int size) { return size == 0 ? 8 : std::abs(std::clamp(size, -1000, 1000)); }

}  // namespace

int FontPixelSize(int points) { return std::max(MulDiv(CaptionPoints(points), 96, 72), 1); }

Color ResolveColor(uint32_t value) {
  const uint32_t high = value >> 24;
  if (high != 0xFF && high != 0x80) return value & 0x00FFFFFFu;
  // Standard Windows colours by COLOR_* index, as 0x00BBGGRR.
  static constexpr Color kSystem[] = {
      0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
      0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
      0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
      0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xC56A31, 0xD8E9EC};
  const uint32_t index = value & 0xFF;
  return index < std::size(kSystem) ? kSystem[index] : 0;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(current));
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  lines.push_back(std::move(current));
  return lines;
}

namespace {

constexpr const char* kDefaultCaptionFamily = "Verdana";

struct CaptionFont {
  std::shared_ptr<FontFace> face;  // none when no font could be loaded
  std::string family;              // the family that loaded
  bool underline = false;
  bool strikeOut = false;
};

// The caption's family, or the default one when that font cannot be loaded
// (a broken or unreadable font file); no face when neither loads.
CaptionFont OpenCaptionFont(std::string_view fontName, int pixelSize, int styleBits) {
  CaptionFont f;
  f.underline = (styleBits & kTextUnderline) != 0;
  f.strikeOut = (styleBits & kTextStrikeOut) != 0;
  const bool bold = (styleBits & kTextBold) != 0, italic = (styleBits & kTextItalic) != 0;
  std::vector<std::string> families{fontName.empty() ? std::string(kDefaultCaptionFamily) : std::string(fontName)};
  if (families[0] != kDefaultCaptionFamily) families.emplace_back(kDefaultCaptionFamily);
  for (const std::string& family : families) {
    try {
      f.face = OpenFont(family, pixelSize, bold, italic);
      f.family = family;
      return f;
    } catch (const std::exception&) {
    }
  }
  return f;
}

// Renders one line with its underline and strike-out into mask at (x, y).
void RenderCaptionLine(CaptionFont& font, std::u32string_view line, int width, CoverageMask& mask, int x, int y) {
  font.face->RenderLine(line, mask, x, y);
  const FontMetrics& m = font.face->Metrics();
  const int baseline = y + m.Ascent;
  if (font.underline) {
    const int top = baseline + m.UnderlineOffset;
    mask.FillRect(x, top, x + width, top + m.UnderlineThickness);
  }
  if (font.strikeOut) {
    const int top = baseline - m.StrikeOutOffset;
    mask.FillRect(x, top, x + width, top + m.StrikeOutThickness);
  }
}

// Blends colour over frame by the mask's coverage, the mask's top-left at
// (x, y); touched pixels become opaque.
void PaintMask(Bitmap32& frame, const CoverageMask& mask, int x, int y, Pixel colour) {
  const Rect r = Intersect(Rect{x, y, x + mask.Width, y + mask.Height}, frame.BoundsRect());
  for (int fy = r.Top; fy < r.Bottom; ++fy) {
    Pixel* row = frame.Row(fy);
    for (int fx = r.Left; fx < r.Right; ++fx) {
      const uint32_t a = mask.At(fx - x, fy - y);
      if (a != 0) row[fx] = Opaque(BlendColour(row[fx], colour, a));
    }
  }
}

// Averages each 2x2 block; pixels beyond the mask count as 0.
CoverageMask Reduce2x2(const CoverageMask& big) {
  CoverageMask small((big.Width + 1) / 2, (big.Height + 1) / 2);
  auto at = [&](int x, int y) -> int { return x < big.Width && y < big.Height ? big.At(x, y) : 0; };
  for (int y = 0; y < small.Height; ++y) {
    for (int x = 0; x < small.Width; ++x) {
      const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
      small.At(x, y) = static_cast<uint8_t>((sum + 2) / 4);
    }
  }
  return small;
}

}  // namespace

void PrepareCaptionFont(std::string_view fontName, int styleBits) {
  static_cast<void>(OpenCaptionFont(fontName, FontPixelSize(10), styleBits));
}

TextExtent MeasureCaption(std::string_view text, std::string_view fontName, int size, int styleBits) {
  CaptionFont font = OpenCaptionFont(fontName, FontPixelSize(size), styleBits);
  TextExtent e;
  if (!font.face) return e;
  const auto lines = SplitLines(text);
  for (const auto& line : lines) e.Width = std::max(e.Width, font.face->TextWidth(DecodeText(line)));
  e.LineHeight = font.face->Metrics().LineHeight;  // the height of "A": one line box
  e.Height = e.LineHeight * static_cast<int>(lines.size());
  return e;
}

void DrawTextOverlay(Bitmap32& frame, std::string_view text, Color textColor, Color boxColor,
                     std::string_view fontName, int size, int styleBits, int margin, int position, bool noBox,
                     bool lineByLine, bool shadow, int screenW, int screenH) {
  if (text.empty() || frame.Empty()) return;
  if (screenW <= 0 || screenH <= 0) {
    screenW = frame.Width();
    screenH = frame.Height();
  }
  const Pixel colour = ColorToPixel(ResolveColor(textColor));
  const Pixel black = 0xFF000000u;
  CaptionFont font = OpenCaptionFont(fontName, FontPixelSize(size), styleBits);
  if (!font.face) return;  // no font at all: the picture goes without its caption
  const auto lines = SplitLines(text);
  std::vector<std::u32string> decoded;
  std::vector<int> widths;
  int w = 0;
  for (const auto& line : lines) {
    decoded.push_back(DecodeText(line));
    widths.push_back(font.face->TextWidth(decoded.back()));
    w = std::max(w, widths.back());
  }
  const int L = font.face->Metrics().LineHeight;
  const int h = L * static_cast<int>(lines.size());
  const Point p = CaptionPosition(position, margin, w, h, screenW, screenH);
  const Rect r{p.X, p.Y, p.X + w, p.Y + h};

  if (!noBox) {
    const Rect box = Intersect(Rect{r.Left - 5, r.Top - 5, r.Right + 5, r.Bottom + 5}, frame.BoundsRect());
    const Pixel boxPixel = ColorToPixel(ResolveColor(boxColor));
    for (int y = box.Top; y < box.Bottom; ++y) std::fill(frame.Row(y) + box.Left, frame.Row(y) + box.Right, boxPixel);
  }

  // Masks cover only the part of the text that can reach the frame (with the
  // shadow's pixel): a huge caption costs no more memory than the frame.
  const Rect reach = Intersect(Rect{-1, -1, frame.Width(), frame.Height()}, Rect{r.Left, r.Top, r.Right, r.Bottom});

  if (!lineByLine) {
    // One pass into the text rectangle, glyph pixels only, clipped to it.
    if (reach.IsEmpty()) return;
    CoverageMask mask(reach.Width(), reach.Height());
    const int dx = r.Left - reach.Left, dy = r.Top - reach.Top;
    for (size_t k = 0; k < decoded.size(); ++k) {
      RenderCaptionLine(font, decoded[k], widths[k], mask, dx, dy + static_cast<int>(k) * L);
    }
    if (shadow) PaintMask(frame, mask, reach.Left + 1, reach.Top + 1, black);
    PaintMask(frame, mask, reach.Left, reach.Top, colour);
    return;
  }

  // Line by line: white on black at twice the size, reduced by 2x2 averages.
  CaptionFont big = OpenCaptionFont(font.family, FontPixelSize(CaptionPoints(size) * 2), styleBits);
  if (!big.face) return;
  for (size_t k = 0; k < decoded.size(); ++k) {
    if (decoded[k].empty()) continue;
    const int top = r.Top + static_cast<int>(k) * L;
    const int bigWidth = big.face->TextWidth(decoded[k]);
    const int bigHeight = big.face->Metrics().LineHeight;
    // The line's reduced pixels that can reach the frame, from an even
    // offset so that the 2x2 blocks stay those of the whole line.
    const Rect line{r.Left, top, r.Left + (bigWidth + 1) / 2, top + (bigHeight + 1) / 2};
    const Rect part = Intersect(Rect{-1, -1, frame.Width(), frame.Height()}, line);
    if (part.IsEmpty()) continue;
    const int bx = 2 * (part.Left - line.Left), by = 2 * (part.Top - line.Top);
    CoverageMask bigMask(std::min(2 * part.Width(), bigWidth - bx), std::min(2 * part.Height(), bigHeight - by));
    RenderCaptionLine(big, decoded[k], bigWidth, bigMask, -bx, -by);
    const CoverageMask coverage = Reduce2x2(bigMask);
    if (shadow) PaintMask(frame, coverage, part.Left + 1, part.Top + 1, black);
    PaintMask(frame, coverage, part.Left, part.Top, colour);
  }
}

}  // namespace glimmer
