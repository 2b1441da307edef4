// The JSON view of a package shared by `inspect --json` and the build
// manifest: field names are the package layout's own names, so a manifest's
// values can be found again, field for field, in the inspect output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "package/PackageReader.h"

namespace glimmer::tool {

// Objects keep their keys in insertion order (layout order).
using Json = nlohmann::ordered_json;

#include <limits>

// Lo..Hi: the values a manifest may give (what the player understands).
struct TrailerInt {
  const char* Name;
  int32_t PackageTrailer::*Member;
  int32_t Lo = std::numeric_limits<int32_t>::min();
  int32_t Hi = std::numeric_limits<int32_t>::max();
};
struct TrailerColor {
  const char* Name;
  ColorValue PackageTrailer::*Member;
};
struct TrailerFlag {
  const char* Name;
  BoolByte PackageTrailer::*Member;
};

// Longest display time in seconds: the player's timer counts milliseconds in
// 32 bits.
inline constexpr int32_t kMaxSeconds = 1000000;

// Trailer fields an author chooses (manifest "defaults").
inline constexpr TrailerInt kTrailerDefaultInts[] = {
    {"Seconds", &PackageTrailer::Seconds, 1, kMaxSeconds},
    {"DisplayOrder", &PackageTrailer::DisplayOrder, 0, 2},
    {"GradientStyle", &PackageTrailer::GradientStyle, 1, 8},
    {"BackgroundPictureMode", &PackageTrailer::BackgroundPictureMode, 0, 2},
    {"Stretch", &PackageTrailer::Stretch, 0, 5},
    {"EffectSpeed", &PackageTrailer::EffectSpeed, 1, 10},
};
inline constexpr TrailerColor kTrailerColors[] = {
    {"BackgroundColor1", &PackageTrailer::BackgroundColor1},
    {"BackgroundColor2", &PackageTrailer::BackgroundColor2},
};
inline constexpr TrailerFlag kTrailerFlags[] = {
    {"RandomColors", &PackageTrailer::RandomColors},
    {"RandomGradient", &PackageTrailer::RandomGradient},
    {"RenewBackground", &PackageTrailer::RenewBackground},
    {"Loop", &PackageTrailer::Loop},
    {"Mute", &PackageTrailer::Mute},
    {"ShuffleMelody", &PackageTrailer::ShuffleMelody},
    {"DesktopStart", &PackageTrailer::DesktopStart},
    {"FirstItemOnce", &PackageTrailer::FirstItemOnce},
    {"PlayOneRandom", &PackageTrailer::PlayOneRandom},
    {"ExitMouseMove", &PackageTrailer::ExitMouseMove},
    {"ExitMouseButton", &PackageTrailer::ExitMouseButton},
    {"ExitKeyboard", &PackageTrailer::ExitKeyboard},
    {"ExitESC", &PackageTrailer::ExitESC},
    {"HideGeneralTab", &PackageTrailer::HideGeneralTab},
    {"HidePositionTab", &PackageTrailer::HidePositionTab},
    {"HideEffectsTab", &PackageTrailer::HideEffectsTab},
    {"HideSoundTab", &PackageTrailer::HideSoundTab},
    {"HideBehaviorTab", &PackageTrailer::HideBehaviorTab},
};
// Trailer fields the writer computes.
inline constexpr TrailerInt kTrailerComputedInts[] = {
    {"PackageSize", &PackageTrailer::PackageSize},
    {"ImageCount", &PackageTrailer::ImageCount},
    {"MusicCount", &PackageTrailer::MusicCount},
    {"MaskCount", &PackageTrailer::MaskCount},
    {"ImageSectionSize", &PackageTrailer::ImageSectionSize},
    {"BackgroundCompressedSize", &PackageTrailer::BackgroundCompressedSize},
    {"BackgroundSize", &PackageTrailer::BackgroundSize},
    {"MaskSectionSize", &PackageTrailer::MaskSectionSize},
    {"PreviewSize", &PackageTrailer::PreviewSize},
    {"MusicSectionSize", &PackageTrailer::MusicSectionSize},
    {"BannerSize", &PackageTrailer::BannerSize},
    {"FlashControlSize", &PackageTrailer::FlashControlSize},
};

struct EntryInt {
  const char* Name;
  int32_t ImageEntry::*Member;
  int32_t Lo = std::numeric_limits<int32_t>::min();
  int32_t Hi = std::numeric_limits<int32_t>::max();
};
struct EntryColor {
  const char* Name;
  ColorValue ImageEntry::*Member;
};
// Caption and display fields of an item (manifest "items").
inline constexpr EntryInt kItemInts[] = {
    {"TextPosition", &ImageEntry::TextPosition, 0, 6},
    {"TextMargin", &ImageEntry::TextMargin},
    {"TextStyle", &ImageEntry::TextStyle},
    {"TextSize", &ImageEntry::TextSize},
    {"TextTransparent", &ImageEntry::TextTransparent},
    {"TextMultiLine", &ImageEntry::TextMultiLine},
    {"TextShadow", &ImageEntry::TextShadow},
    {"Duration", &ImageEntry::Duration, std::numeric_limits<int32_t>::min(), kMaxSeconds},
    {"ItemStretch", &ImageEntry::ItemStretch, -1, 5},
    {"MaskIndex", &ImageEntry::MaskIndex},
    {"Filter", &ImageEntry::Filter, 0, 2},
};
inline constexpr EntryColor kItemColors[] = {
    {"TextColor", &ImageEntry::TextColor},
    {"TextBackColor", &ImageEntry::TextBackColor},
};

// The EffectSelection text as effect numbers.
Json EffectNumbers(const std::string& selection);
// Windows-1252 bytes as UTF-8 for JSON.
std::string DisplayText(const std::string& text);

// Everything `inspect --json` prints.
Json PackageToJson(const Package& pkg);

// Text from a package or from someone else's files, made safe to print:
// control characters (C0, DEL, C1) and the bidirectional overrides, which a
// terminal would act on or which disguise what follows, become \u00XX /
// \u202E escapes, and bytes that are not UTF-8 become \xNN. Valid JSON stays
// valid JSON (its strings hold no raw bytes below 0x20 and no stray bytes).
// keepNewlines keeps line feeds (the layout of a pretty-printed dump).
std::string EscapeForTerminal(std::string_view text, bool keepNewlines = false);
// j.dump(indent) made safe to print.
std::string PrintableJson(const Json& j, int indent = -1);

}  // namespace glimmer::tool
