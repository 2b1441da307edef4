// The JSON view of a package shared by `inspect --json` and the build
// manifest: field names are the package layout's own names, so a manifest's
// values can be found again, field for field, in the inspect output.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "package/PackageReader.h"

namespace glimmer::tool {

// Objects keep their keys in insertion order (layout order).
using Json = nlohmann::ordered_json;

struct TrailerInt {
  const char* Name;
  int32_t PackageTrailer::*Member;
};
struct TrailerColor {
  const char* Name;
  ColorValue PackageTrailer::*Member;
};
struct TrailerFlag {
  const char* Name;
  BoolByte PackageTrailer::*Member;
};

// Trailer fields an author chooses (manifest "defaults").
inline constexpr TrailerInt kTrailerDefaultInts[] = {
    {"Seconds", &PackageTrailer::Seconds},
    {"DisplayOrder", &PackageTrailer::DisplayOrder},
    {"GradientStyle", &PackageTrailer::GradientStyle},
    {"BackgroundPictureMode", &PackageTrailer::BackgroundPictureMode},
    {"Stretch", &PackageTrailer::Stretch},
    {"EffectSpeed", &PackageTrailer::EffectSpeed},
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
};
struct EntryColor {
  const char* Name;
  ColorValue ImageEntry::*Member;
};
// Caption and display fields of an item (manifest "items").
inline constexpr EntryInt kItemInts[] = {
    {"TextPosition", &ImageEntry::TextPosition},
    {"TextMargin", &ImageEntry::TextMargin},
    {"TextStyle", &ImageEntry::TextStyle},
    {"TextSize", &ImageEntry::TextSize},
    {"TextTransparent", &ImageEntry::TextTransparent},
    {"TextMultiLine", &ImageEntry::TextMultiLine},
    {"TextShadow", &ImageEntry::TextShadow},
    {"Duration", &ImageEntry::Duration},
    {"ItemStretch", &ImageEntry::ItemStretch},
    {"MaskIndex", &ImageEntry::MaskIndex},
    {"Filter", &ImageEntry::Filter},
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

}  // namespace glimmer::tool
