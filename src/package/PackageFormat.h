// The byte layout of the content package appended to a saver: the mark at the
// very end, the 164-byte trailer before it, the three item tables and the
// ExtraData texts. Records are plain values decoded from and encoded to bytes
// field by field (little-endian); reserved and padding bytes are kept so that
// Encode(Decode(bytes)) == bytes.
//
// File layout, read from the end (S = file size):
//   S - 10              PackageMark "Glimmerbox"
//   S - 174             PackageTrailer
//   S - PackageSize     sections 1..8: Flash control file, preview picture,
//                       banner picture, image section (table first), mask
//                       section (table first), background picture (one zlib
//                       stream), music section (table first), ExtraData
// Item data is reached only through table entries: images and masks from the
// package start, music from the start of the music section.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glimmer {

inline constexpr std::string_view kPackageMark = "Glimmerbox";
inline constexpr size_t kPackageMarkSize = 10;
inline constexpr size_t kTrailerSize = 164;
inline constexpr size_t kTailSize = kTrailerSize + kPackageMarkSize;  // 174
inline constexpr size_t kImageEntrySize = 576;
inline constexpr size_t kMaskEntrySize = 16;
inline constexpr size_t kMusicEntrySize = 576;
inline constexpr int kExtraDataCount = 16;
inline constexpr size_t kMaxExtraDataText = 0xFFFF;

// A Boolean byte of the layout: 0 is false, any other value true. Kept as
// the raw byte so that records re-encode exactly.
using BoolByte = uint8_t;
// A colour value 0x00BBGGRR (red in the low byte), stored as an int32.
using ColorValue = uint32_t;

// A 5-byte extension field ("." included): the text ends at the first zero
// byte, or takes all five bytes when there is none (".mpeg").
struct ExtField {
  std::array<uint8_t, 5> Bytes{};

  std::string Text() const;
  // Stores ext and zero-fills the rest; throws std::length_error beyond 5.
  void Set(std::string_view ext);
  static ExtField Of(std::string_view ext) {
    ExtField f;
    f.Set(ext);
    return f;
  }
  bool operator==(const ExtField&) const = default;
};

// A 252-byte length-prefixed text: one length byte n, then n characters
// (at most 251). Bytes after the text are kept as read.
struct ShortString252 {
  static constexpr size_t kMaxLength = 251;
  std::array<uint8_t, 252> Bytes{};

  std::string Text() const;  // a length byte above 251 is read as 251
  // Stores s and zero-fills the rest; throws std::length_error beyond 251.
  void Set(std::string_view s);
  bool operator==(const ShortString252&) const = default;
};

struct PackageTrailer {
  int32_t PackageSize = 0;               // 0
  int32_t Reserved4 = 0;                 // 4
  int32_t ImageCount = 0;                // 8
  int32_t MusicCount = 0;                // 12
  int32_t MaskCount = 0;                 // 16
  int32_t Seconds = 0;                   // 20
  int32_t DisplayOrder = 0;              // 24
  int32_t ImageSectionSize = 0;          // 28
  int32_t BackgroundCompressedSize = 0;  // 32
  int32_t BackgroundSize = 0;            // 36
  int32_t MaskSectionSize = 0;           // 40
  int32_t PreviewSize = 0;               // 44
  int32_t MusicSectionSize = 0;          // 48
  int32_t Reserved52 = 0;                // 52
  int32_t BannerSize = 0;                // 56
  int32_t FlashControlSize = 0;          // 60
  ColorValue BackgroundColor1 = 0;       // 64
  ColorValue BackgroundColor2 = 0;       // 68
  int32_t GradientStyle = 0;             // 72
  int32_t BackgroundPictureMode = 0;     // 76
  BoolByte RandomColors = 0;             // 80
  BoolByte RandomGradient = 0;           // 81
  BoolByte RenewBackground = 0;          // 82
  uint8_t Reserved83 = 0;                // 83
  int32_t Stretch = 0;                   // 84
  BoolByte Loop = 0;                     // 88
  BoolByte Mute = 0;                     // 89
  BoolByte ShuffleMelody = 0;            // 90
  BoolByte DesktopStart = 0;             // 91
  BoolByte FirstItemOnce = 0;            // 92
  BoolByte PlayOneRandom = 0;            // 93
  BoolByte ExitMouseMove = 0;            // 94
  BoolByte ExitMouseButton = 0;          // 95
  BoolByte ExitKeyboard = 0;             // 96
  BoolByte ExitESC = 0;                  // 97
  BoolByte HideGeneralTab = 0;           // 98
  BoolByte HidePositionTab = 0;          // 99
  BoolByte HideEffectsTab = 0;           // 100
  BoolByte HideSoundTab = 0;             // 101
  BoolByte HideBehaviorTab = 0;          // 102
  uint8_t Reserved103 = 0;               // 103
  int32_t EffectSpeed = 0;               // 104
  ExtField BackgroundExt;                // 108
  std::array<uint8_t, 51> Reserved113{};  // 113

  bool operator==(const PackageTrailer&) const = default;
};

// One slide item: still picture, Flash movie or video.
struct ImageEntry {
  int32_t Start = 0;           // 0: from PackageStart
  int32_t Size = 0;            // 4: once inflated
  int32_t CompressedSize = 0;  // 8: > 0 means one zlib stream of this size
  ExtField Ext;                // 12
  std::array<uint8_t, 3> Padding17{};
  int32_t TextPosition = 0;          // 20
  ColorValue TextColor = 0;          // 24
  int32_t TextMargin = 0;            // 28
  ColorValue TextBackColor = 0;      // 32
  ShortString252 TextFont;           // 36
  int32_t TextStyle = 0;             // 288
  int32_t TextSize = 0;              // 292
  ShortString252 Text;               // 296
  int32_t TextTransparent = 0;       // 548
  int32_t TextMultiLine = 0;         // 552
  int32_t TextShadow = 0;            // 556
  int32_t Duration = 0;              // 560
  int32_t ItemStretch = -1;          // 564: -1 = the setting Stretch
  int32_t MaskIndex = -1;            // 568: negative = no mask
  int32_t Filter = 0;                // 572: 0 none, 1 mirror, 2 grey

  bool Compressed() const { return CompressedSize > 0; }
  bool operator==(const ImageEntry&) const = default;
};

struct MaskEntry {
  int32_t Start = 0;           // 0: from PackageStart
  int32_t Size = 0;            // 4
  int32_t CompressedSize = 0;  // 8
  uint8_t Format = 0;          // 12: 0 BMP, 1 PNG, other GIF
  std::array<uint8_t, 3> Padding13{};

  bool Compressed() const { return CompressedSize > 0; }
  bool operator==(const MaskEntry&) const = default;
};

struct MusicEntry {
  int32_t Start = 0;           // 0: from the start of the music section
  int32_t Size = 0;            // 4
  int32_t CompressedSize = 0;  // 8
  ExtField Ext;                // 12
  std::array<uint8_t, 559> Reserved17{};

  bool Compressed() const { return CompressedSize > 0; }
  bool operator==(const MusicEntry&) const = default;
};

PackageTrailer DecodeTrailer(std::span<const uint8_t, kTrailerSize> bytes);
std::array<uint8_t, kTrailerSize> EncodeTrailer(const PackageTrailer& t);
ImageEntry DecodeImageEntry(std::span<const uint8_t, kImageEntrySize> bytes);
std::array<uint8_t, kImageEntrySize> EncodeImageEntry(const ImageEntry& e);
MaskEntry DecodeMaskEntry(std::span<const uint8_t, kMaskEntrySize> bytes);
std::array<uint8_t, kMaskEntrySize> EncodeMaskEntry(const MaskEntry& e);
MusicEntry DecodeMusicEntry(std::span<const uint8_t, kMusicEntrySize> bytes);
std::array<uint8_t, kMusicEntrySize> EncodeMusicEntry(const MusicEntry& e);

// The kind of a slide item, decided by its extension without regard to case.
enum class ItemKind { Picture, Flash, Video };
ItemKind KindOfExt(std::string_view ext);
const char* ItemKindName(ItemKind kind);  // "picture", "flash", "video"

// Indices of the named ExtraData texts (0-based; the others are reserved).
enum ExtraDataIndex : int {
  kTitleText = 0,
  kAboutTextText = 1,
  kWebsiteText = 2,
  kF1linkText = 10,
  kExitlinkText = 11,
  kBannerlinkText = 12,
  kEffectText = 15,
};
// "Title", "AboutText", "Website", "F1link", "Exitlink", "Bannerlink",
// "Effect", or "Reserved<n>" (n counted from 1) for the others.
std::string ExtraDataName(int index);

}  // namespace glimmer
