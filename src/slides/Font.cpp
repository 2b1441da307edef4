/*
 * Decodes caption text to code points and draws single lines of it as one-bit glyphs into a
 * coverage mask. OpenFont looks for an already opened face, has MatchFace ask fontconfig only for
 * a family and style not resolved before, and builds a FreeTypeFace, whose constructor fixes the
 * line metrics. Measuring and rendering both go through LoadGlyph, which overwrites the face's
 * single glyph slot, so a glyph must be used up before the next one is loaded. One lock covers the
 * caches and the faces.
 */
#include "slides/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "gfx/Arith.h"

namespace glimmer {

// right and bottom are exclusive. Clipping comes first because At checks no bounds; an inverted
// rectangle, or one wholly outside, sets nothing.
void CoverageMask::FillRect(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, Width);
  bottom = std::min(bottom, Height);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) At(x, y) = 255;
  }
}

std::u32string DecodeText(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, surrogates and values above U+10FFFF are refused although their bit patterns
    // fit: C0 80 yields 0, below the 0x80 a two-byte form needs, and comes out as U+00C0, U+0080.
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      // Only one byte is consumed, so decoding resumes at the very next: E9 61 gives U+00E9, then
      // 'a'.
      out.push_back(c);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

namespace {

// FreeType objects are not thread-safe; every use goes through this lock.
std::recursive_mutex& EngineMutex() {
  // Recursive because OpenFont clears its cache while holding the lock, and a face destroyed by
  // that locks again in its destructor.
  static std::recursive_mutex m;
  return m;
}

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw std::runtime_error("FreeType cannot be initialised");
    return l;
  }();
  return lib;
}

struct FaceFile {
  std::string path;
  int index = 0;
  bool embolden = false;  // the family has no bold face
  bool oblique = false;   // the family has no italic face
};

FaceFile MatchFace(const std::string& family, bool bold, bool italic) {
  // fontconfig's configuration lives until exit; FcFini then releases it.
  static const bool initialised = [] {
    const bool ok = FcInit();
    if (ok) std::atexit(FcFini);
    return ok;
  }();
  if (!initialised) throw std::runtime_error("fontconfig cannot be initialised");
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) throw std::runtime_error("no font is installed for \"" + family + "\"");
  FaceFile face;
  FcChar8* file = nullptr;
  // The string belongs to match, so it is copied before the pattern is destroyed.
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
    face.path = reinterpret_cast<const char*>(file);
  }
  FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
  // These defaults stand when the match reports no weight or slant; a bold or italic request is
  // then synthesised.
  int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  face.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
  face.oblique = italic && slant == FC_SLANT_ROMAN;
  FcPatternDestroy(match);
  if (face.path.empty()) throw std::runtime_error("no font is installed for \"" + family + "\"");
  return face;
}

int Scale(int fontUnits, int ppem, int unitsPerEm) {
  // 1024 units at 20 pixels per em, with 2048 units to the em, make 10 pixels. A face without an
  // em size gives 0.
  return unitsPerEm > 0 ? MulDiv(fontUnits, ppem, unitsPerEm) : 0;
}

class FreeTypeFace final : public FontFace {
 public:
  // Takes no lock itself: OpenFont holds it during construction.
  FreeTypeFace(const FaceFile& file, int pixelSize) : file_(file) {
    if (FT_New_Face(Library(), file.path.c_str(), file.index, &face_) != 0) {
      throw std::runtime_error("cannot open font file " + file.path);
    }
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
      // A throwing constructor skips the destructor, so the face has to be closed here.
      FT_Done_Face(face_);
      throw std::runtime_error("cannot size font " + file.path);
    }
    const int upem = face_->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF. A zero sum would give lines no
    // height, so that case also takes the scaled face metrics.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      // The Windows ascent and descent give the line height GDI lays out with.
      metrics_.Ascent = Scale(os2->usWinAscent, pixelSize, upem);
      metrics_.Descent = Scale(os2->usWinDescent, pixelSize, upem);
      metrics_.StrikeOutOffset = Scale(os2->yStrikeoutPosition, pixelSize, upem);
      metrics_.StrikeOutThickness = std::max(1, Scale(os2->yStrikeoutSize, pixelSize, upem));
    } else {
      // 26.6 fixed point, rounded up: 1165 (18.2 pixels) gives 1228 >> 6 = 19. The descender is
      // negative below the baseline, hence its change of sign.
      metrics_.Ascent = static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
      metrics_.Descent = static_cast<int>((-face_->size->metrics.descender + 63) >> 6);
      metrics_.StrikeOutOffset = metrics_.Ascent * 3 / 10;
      metrics_.StrikeOutThickness = std::max(1, pixelSize / 14);
    }
    metrics_.LineHeight = metrics_.Ascent + metrics_.Descent;
    // Font units count upwards, so a position below the baseline is negative and is negated here.
    // The minimum of 1 keeps the line off the baseline at small sizes.
    metrics_.UnderlineOffset = std::max(1, -Scale(face_->underline_position, pixelSize, upem));
    metrics_.UnderlineThickness = std::max(1, Scale(face_->underline_thickness, pixelSize, upem));
  }
  ~FreeTypeFace() override {
    std::lock_guard lock(EngineMutex());
    FT_Done_Face(face_);
  }

  const FontMetrics& Metrics() const override { return metrics_; }
  const std::string& FilePath() const override { return file_.path; }

  int TextWidth(std::u32string_view text) override {
    std::lock_guard lock(EngineMutex());
    int width = 0;
    for (char32_t c : text) {
      // Each advance is rounded on its own, just as RenderLine moves its pen, so the width agrees
      // with the drawn line: 480 (7.5 pixels) counts as 512 >> 6 = 8.
      if (LoadGlyph(c)) width += static_cast<int>((face_->glyph->advance.x + 32) >> 6);
    }
    return width;
  }

  void RenderLine(std::u32string_view text, CoverageMask& mask, int x, int y) override {
    std::lock_guard lock(EngineMutex());
    const int baseline = y + metrics_.Ascent;
    int pen = x;
    for (char32_t c : text) {
      if (!LoadGlyph(c)) continue;
      FT_GlyphSlot slot = face_->glyph;
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bm = slot->bitmap;
        const int left = pen + slot->bitmap_left;
        const int top = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
          const int my = top + static_cast<int>(row);
          if (my < 0 || my >= mask.Height) continue;
          const unsigned char* bits = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
          for (unsigned col = 0; col < bm.width; ++col) {
            const int mx = left + static_cast<int>(col);
            if (mx < 0 || mx >= mask.Width) continue;
            // Eight pixels to a byte, leftmost in the highest bit: column 10 is bit 0x20 of byte
            // 1.
            if (bits[col >> 3] & (0x80 >> (col & 7))) mask.At(mx, my) = 255;
          }
        }
      }
      pen += static_cast<int>((slot->advance.x + 32) >> 6);
    }
  }

 private:
  // Loads the outline hinted for monochrome output, with synthetic styles
  // applied, so that measuring and rendering see the same advances.
  bool LoadGlyph(char32_t c) {
    if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return false;
    if (file_.oblique) FT_GlyphSlot_Oblique(face_->glyph);
    if (file_.embolden) FT_GlyphSlot_Embolden(face_->glyph);
    return true;
  }

  FaceFile file_;
  FT_Face face_ = nullptr;
  FontMetrics metrics_;
};

}  // namespace

std::shared_ptr<FontFace> OpenFont(const std::string& family, int pixelSize, bool bold, bool italic) {
  using Key = std::tuple<std::string, int, bool, bool>;
  static std::map<Key, std::shared_ptr<FontFace>> fonts;  // faces by request
  static std::map<std::tuple<std::string, bool, bool>, FaceFile> files;  // fontconfig answers
  constexpr size_t kMaxFonts = 32;
  pixelSize = std::max(pixelSize, 1);
  std::lock_guard lock(EngineMutex());
  const Key key{family, pixelSize, bold, italic};
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  const auto fileKey = std::make_tuple(family, bold, italic);
  auto fit = files.find(fileKey);
  // If MatchFace throws, nothing is stored and the next request asks fontconfig again.
  if (fit == files.end()) fit = files.emplace(fileKey, MatchFace(family, bold, italic)).first;
  auto face = std::make_shared<FreeTypeFace>(fit->second, pixelSize);
  // Clearing before the insertion keeps the new face in the cache.
  if (fonts.size() >= kMaxFonts) fonts.clear();  // faces in use live on through their holders
  fonts.emplace(key, face);
  return face;
}

}  // namespace glimmer
