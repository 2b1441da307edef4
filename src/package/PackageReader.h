// The package reader: the trailer, the ExtraData texts and the three item
// tables of a saver file, read into a Package value. Item data stays in the
// file; ItemExtraction.h copies single items out when they are needed.
//
// For the player, ReadData.h runs the whole start-up reading (settings and
// random background colours included). The steps below are the pieces it is
// made of, usable on their own (the tool reads with ReadPackage).
//
// Every failure after the file is open (too short, wrong mark, a position,
// size or count that does not fit the file, out of memory) throws
// BrokenPackage, whose what() is exactly the message the player shows. All
// positions and counts are checked against the file size before anything is
// allocated or read, so a hostile count cannot make the reader allocate.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "package/ByteSource.h"
#include "package/PackageFormat.h"

namespace glimmer {

class Random;

class BrokenPackage : public std::runtime_error {
 public:
  static constexpr const char* kMessage =
      "The screen saver can not run because of one of the following reasons:\r\n\r\n"
      "* The file is corrupted\r\n* Your computer is out of resources\r\n* Windows error";
  // detail says which check failed: the field and the file offset. The
  // player shows only kMessage; the tool prints the detail.
  explicit BrokenPackage(std::string detail) : std::runtime_error(kMessage), detail_(std::move(detail)) {}
  const std::string& Detail() const { return detail_; }

 private:
  std::string detail_;
};

// What the reader keeps in memory. Texts are raw Windows-1252 bytes (see
// Windows1252.h to display them). Section offsets are absolute file
// positions derived from FileSize and the trailer.
struct Package {
  int64_t FileSize = 0;  // S, measured when the trailer was read
  PackageTrailer Trailer;
  std::array<std::string, kExtraDataCount> ExtraData;
  std::vector<ImageEntry> Images;
  std::vector<MaskEntry> Masks;
  std::vector<MusicEntry> Music;

  int64_t PackageStart() const { return FileSize - Trailer.PackageSize; }
  int64_t FlashControlStart() const { return PackageStart(); }
  int64_t PreviewStart() const { return FlashControlStart() + Trailer.FlashControlSize; }
  int64_t BannerStart() const { return PreviewStart() + Trailer.PreviewSize; }
  int64_t ImageSectionStart() const { return BannerStart() + Trailer.BannerSize; }
  int64_t MaskSectionStart() const { return ImageSectionStart() + Trailer.ImageSectionSize; }
  int64_t BackgroundStart() const { return MaskSectionStart() + Trailer.MaskSectionSize; }
  int64_t MusicSectionStart() const { return BackgroundStart() + Trailer.BackgroundCompressedSize; }
  int64_t ExtraDataStart() const { return MusicSectionStart() + Trailer.MusicSectionSize; }

  // File positions of item data.
  int64_t PositionOf(const ImageEntry& e) const { return PackageStart() + e.Start; }
  int64_t PositionOf(const MaskEntry& e) const { return PackageStart() + e.Start; }
  int64_t PositionOf(const MusicEntry& e) const { return MusicSectionStart() + e.Start; }

  const std::string& Title() const { return ExtraData[kTitleText]; }
  const std::string& AboutText() const { return ExtraData[kAboutTextText]; }
  const std::string& Website() const { return ExtraData[kWebsiteText]; }
  const std::string& F1link() const { return ExtraData[kF1linkText]; }
  const std::string& Exitlink() const { return ExtraData[kExitlinkText]; }
  const std::string& Bannerlink() const { return ExtraData[kBannerlinkText]; }
  const std::string& Effect() const { return ExtraData[kEffectText]; }
};

// The steps of reading, in the player's order. Each throws BrokenPackage.
// Trailer and mark; sets FileSize and Trailer.
void ReadTrailer(ByteSource& src, Package& pkg);
// True when the file ends in the mark; false for a wrong mark. Throws
// BrokenPackage only when the file is shorter than trailer and mark.
bool ReadTrailerIfMarked(ByteSource& src, Package& pkg);
// One ExtraData text at pos (uint16 length, then that many bytes); advances
// pos past it. A length of 0 gives the empty text.
std::string ReadPackageString(ByteSource& src, int64_t& pos);
// The 16 ExtraData texts.
void ReadExtraData(ByteSource& src, Package& pkg);
void ReadImageTable(ByteSource& src, Package& pkg);
void ReadMaskTable(ByteSource& src, Package& pkg);
void ReadMusicTable(ByteSource& src, Package& pkg);

// Random background colours and gradient (saver mode, before the tables):
// returns the window colour. Colour draws are Random(256) for blue, then
// green, then red; the gradient style is Random(8) + 1.
ColorValue ApplyRandomBackground(Package& pkg, Random& random);
// With the setting on and more than one music item, keeps one drawn item as
// the whole playlist (in memory only).
void ApplyPlayOneRandom(Package& pkg, bool playOneRandom, Random& random);

// Trailer, texts and the three tables, without settings or random choices.
Package ReadPackage(ByteSource& src);
Package ReadPackage(const std::string& path);  // PackageOpenError, BrokenPackage

}  // namespace glimmer
