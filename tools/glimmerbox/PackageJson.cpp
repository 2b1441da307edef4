/*
 * Turns a parsed package into JSON and makes text fit to print on a terminal. PackageToJson walks
 * the trailer, sections, texts and entry lists, and passes stored strings through DisplayText,
 * because the JSON library requires UTF-8. PrintableJson dumps such a value and runs the result
 * through EscapeForTerminal, which decodes with Utf8At and replaces malformed bytes, control
 * characters and text-direction characters.
 */
#include "PackageJson.h"

#include <iterator>

#include "package/Windows1252.h"

namespace glimmer::tool {
namespace {

// Two lower-case digits per byte, high half first: the bytes 0A FF give "0aff".
std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Length of the UTF-8 sequence at s[i] and its code point; 0 when the
// bytes there are not well-formed UTF-8.
size_t Utf8At(std::string_view s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  // The caller must make sure that i is inside s, since the first byte is read without a check.
  const uint8_t lead = b(i);
  size_t len = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xC0 | 0x29 = 0xE9.
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The smallest code point that needs each length, indexed by len. It refuses overlong forms: E0
  // 80 80 decodes to 0, which is below 0x800. Surrogates are refused on the next line as well.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Covers the control characters, DEL among them, and the marks that change text direction, which
// could make a line read differently from its real content. The values are all below 0x10000, and
// EscapeForTerminal relies on that when it writes four digits.
bool IsUnsafeForTerminal(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

Json Section(int64_t start, int64_t size) { return {{"start", start}, {"size", size}}; }

}  // namespace

// The cast through uint8_t matters where char is signed: a stored byte of 200 would otherwise come
// out as -56.
Json EffectNumbers(const std::string& selection) {
  Json a = Json::array();
  for (char c : selection) a.push_back(static_cast<int>(static_cast<uint8_t>(c)));
  return a;
}

// The reverse of PackageText, for strings as they are stored in the package.
std::string DisplayText(const std::string& text) { return Windows1252ToUtf8(text); }

std::string EscapeForTerminal(std::string_view text, bool keepNewlines) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t len = Utf8At(text, i, cp);
    if (len == 0) {
      // Only one byte is consumed, so decoding resumes at the very next one and a valid character
      // after a stray byte is kept. A lone E9 is written as \xe9.
      const auto byte = static_cast<uint8_t>(text[i]);
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
      ++i;
    } else if (IsUnsafeForTerminal(cp) && !(keepNewlines && cp == U'\n')) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += digits[(cp >> shift) & 15];
      i += len;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string PrintableJson(const Json& j, int indent) { return EscapeForTerminal(j.dump(indent), true); }

Json PackageToJson(const Package& pkg) {
  const PackageTrailer& t = pkg.Trailer;
  Json j;
  j["FileSize"] = pkg.FileSize;
  j["PackageStart"] = pkg.PackageStart();

  // In layout order.
  Json trailer;
  trailer["PackageSize"] = t.PackageSize;
  trailer["Reserved4"] = t.Reserved4;
  trailer["ImageCount"] = t.ImageCount;
  trailer["MusicCount"] = t.MusicCount;
  trailer["MaskCount"] = t.MaskCount;
  trailer["Seconds"] = t.Seconds;
  trailer["DisplayOrder"] = t.DisplayOrder;
  trailer["ImageSectionSize"] = t.ImageSectionSize;
  trailer["BackgroundCompressedSize"] = t.BackgroundCompressedSize;
  trailer["BackgroundSize"] = t.BackgroundSize;
  trailer["MaskSectionSize"] = t.MaskSectionSize;
  trailer["PreviewSize"] = t.PreviewSize;
  trailer["MusicSectionSize"] = t.MusicSectionSize;
  trailer["Reserved52"] = t.Reserved52;
  trailer["BannerSize"] = t.BannerSize;
  trailer["FlashControlSize"] = t.FlashControlSize;
  // Colours are shown as plain numbers in 0x00BBGGRR form, which the manifest also accepts:
  // "#FF8000" appears as 33023.
  trailer["BackgroundColor1"] = t.BackgroundColor1;
  trailer["BackgroundColor2"] = t.BackgroundColor2;
  trailer["GradientStyle"] = t.GradientStyle;
  trailer["BackgroundPictureMode"] = t.BackgroundPictureMode;
  trailer["RandomColors"] = t.RandomColors != 0;
  trailer["RandomGradient"] = t.RandomGradient != 0;
  trailer["RenewBackground"] = t.RenewBackground != 0;
  trailer["Reserved83"] = t.Reserved83;
  trailer["Stretch"] = t.Stretch;
  // kTrailerFlags from Loop (offset 88) on are in layout order.
  for (size_t i = 3; i < std::size(kTrailerFlags); ++i) {
    trailer[kTrailerFlags[i].Name] = (t.*kTrailerFlags[i].Member) != 0;
  }
  trailer["Reserved103"] = t.Reserved103;
  trailer["EffectSpeed"] = t.EffectSpeed;
  trailer["BackgroundExt"] = DisplayText(t.BackgroundExt.Text());
  trailer["Reserved113"] = Hex(t.Reserved113.data(), t.Reserved113.size());
  j["trailer"] = trailer;

  j["sections"] = {
      {"FlashControl", Section(pkg.FlashControlStart(), t.FlashControlSize)},
      {"Preview", Section(pkg.PreviewStart(), t.PreviewSize)},
      {"Banner", Section(pkg.BannerStart(), t.BannerSize)},
      {"ImageSection", Section(pkg.ImageSectionStart(), t.ImageSectionSize)},
      {"MaskSection", Section(pkg.MaskSectionStart(), t.MaskSectionSize)},
      {"Background", Section(pkg.BackgroundStart(), t.BackgroundCompressedSize)},
      {"MusicSection", Section(pkg.MusicSectionStart(), t.MusicSectionSize)},
      {"ExtraData", {{"start", pkg.ExtraDataStart()}}},
  };

  Json texts;
  for (int i = 0; i < kExtraDataCount; ++i) {
    // Effects are listed as numbers because their bytes are not text; the array has the form that
    // the manifest's "Effect" takes.
    texts[ExtraDataName(i)] = i == kEffectText ? EffectNumbers(pkg.ExtraData[i]) : Json(DisplayText(pkg.ExtraData[i]));
  }
  j["texts"] = texts;

  Json images = Json::array();
  for (const ImageEntry& e : pkg.Images) {
    Json item;
    item["Start"] = e.Start;
    item["Size"] = e.Size;
    item["CompressedSize"] = e.CompressedSize;
    item["Ext"] = DisplayText(e.Ext.Text());
    // Worked out from the extension, not stored in the entry.
    item["Kind"] = ItemKindName(KindOfExt(e.Ext.Text()));
    // These are the tables the manifest reader uses, so the names here match the ones it accepts
    // for an item.
    for (const auto& f : kItemInts) item[f.Name] = e.*f.Member;
    for (const auto& f : kItemColors) item[f.Name] = e.*f.Member;
    item["TextFont"] = DisplayText(e.TextFont.Text());
    item["Text"] = DisplayText(e.Text.Text());
    images.push_back(item);
  }
  j["images"] = images;

  Json masks = Json::array();
  for (const MaskEntry& e : pkg.Masks) {
    masks.push_back({{"Start", e.Start}, {"Size", e.Size}, {"CompressedSize", e.CompressedSize}, {"Format", e.Format}});
  }
  j["masks"] = masks;

  Json music = Json::array();
  for (const MusicEntry& e : pkg.Music) {
    music.push_back({{"Start", e.Start},
                     {"Size", e.Size},
                     {"CompressedSize", e.CompressedSize},
                     {"Ext", DisplayText(e.Ext.Text())}});
  }
  j["music"] = music;
  return j;
}

}  // namespace glimmer::tool
