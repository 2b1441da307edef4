// Captions drawn over a slide: a text with its font, colour, optional box and
// shadow at one of seven screen positions, in one pass without anti-aliasing
// or line by line with 2x2 supersampling.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer {

// Style bits of a caption.
enum TextStyleBit : int { kTextUnderline = 1, kTextBold = 2, kTextItalic = 4, kTextStrikeOut = 8 };

// Top-left corner of a w x h text for a position code (0..5; others centre)
// with m = margin + 5 on an SW x SH screen.
Point CaptionPosition(int position, int margin, int w, int h, int screenW, int screenH);

// Pixel height of a font size in points at 96 dpi (MulDiv(size, 96, 72)); an
// unset (0) size counts as 8 points, sizes are capped at 1000 points.
int FontPixelSize(int points);

// Resolves a colour value: system colour codes (high byte 0xFF or 0x80, the
// index in the low byte) become the standard Windows colours, other values
// keep their low three bytes (0x00BBGGRR).
Color ResolveColor(uint32_t value);

// Lines of a text, split at CR LF, CR or LF.
std::vector<std::string> SplitLines(std::string_view text);

// Size of a caption as laid out: the widest line, the height of all lines and
// the height of one line ("A").
struct TextExtent {
  int Width = 0;
  int Height = 0;
  int LineHeight = 0;
};
TextExtent MeasureCaption(std::string_view text, std::string_view fontName, int size, int styleBits);

// Looks the caption font up once (fontconfig's start reads its configuration
// and caches), so that a worker can take that time before the first caption
// is drawn. Errors are left to the drawing.
void PrepareCaptionFont(std::string_view fontName, int styleBits);

// Draws text (UTF-8) onto frame. fontName empty means "Verdana"; colours are
// 0x00BBGGRR. The screen size places the text; 0 or less takes the frame's.
// An empty text draws nothing.
void DrawTextOverlay(Bitmap32& frame, std::string_view text, Color textColor, Color boxColor,
                     std::string_view fontName, int size, int styleBits, int margin, int position, bool noBox,
                     bool lineByLine, bool shadow, int screenW = 0, int screenH = 0);

}  // namespace glimmer
