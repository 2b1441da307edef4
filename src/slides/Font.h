// Fonts for captions: FreeType faces found by family name through fontconfig
// (the closest installed family when the name is absent), opened at a pixel
// size and rendered without anti-aliasing. Opened fonts are cached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glimmer {

// Coverage bytes, 0..255 per pixel, row-major.
struct CoverageMask {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Values;

  CoverageMask() = default;
  CoverageMask(int w, int h) : Width(w), Height(h), Values(static_cast<size_t>(w) * h, 0) {}
  uint8_t At(int x, int y) const { return Values[static_cast<size_t>(y) * Width + x]; }
  uint8_t& At(int x, int y) { return Values[static_cast<size_t>(y) * Width + x]; }
  // Sets the pixels of a rectangle (clipped) to 255.
  void FillRect(int left, int top, int right, int bottom);
};

// Line metrics in pixels. Positions are relative to the baseline.
struct FontMetrics {
  int Ascent = 0;               // above the baseline
  int Descent = 0;              // below it
  int LineHeight = 0;           // Ascent + Descent: the height of one line
  int UnderlineOffset = 0;      // top of the underline, below the baseline
  int UnderlineThickness = 1;
  int StrikeOutOffset = 0;      // top of the strike-out line, above the baseline
  int StrikeOutThickness = 1;
};

class FontFace {
 public:
  virtual ~FontFace() = default;
  virtual const FontMetrics& Metrics() const = 0;
  // Sum of the glyph advances of one line.
  virtual int TextWidth(std::u32string_view text) = 0;
  // Renders one line, 255 where a glyph pixel is set, with the top-left corner
  // of its line box at (x, y); pixels outside the mask are dropped.
  virtual void RenderLine(std::u32string_view text, CoverageMask& mask, int x, int y) = 0;
  // The font file that serves this face.
  virtual const std::string& FilePath() const = 0;
};

// A face of the family closest to `family`, with bold and italic faces where
// the family has them (synthesised otherwise), at pixelSize pixels per em.
// Throws std::runtime_error when no font at all is installed.
std::shared_ptr<FontFace> OpenFont(const std::string& family, int pixelSize, bool bold, bool italic);

// Decodes UTF-8; bytes that do not form UTF-8 are taken as Latin-1.
std::u32string DecodeText(std::string_view text);

}  // namespace glimmer
