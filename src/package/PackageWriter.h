// The package writer, the inverse of the reader: lays out the sections,
// fills the table entries' positions and sizes and the trailer's counts and
// section sizes, and appends trailer and mark. Used by the glimmerbox tool
// and to make test fixtures.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "package/PackageFormat.h"

namespace glimmer {

// An item and its data. The writer sets Entry.Start, Size and
// CompressedSize; every other field is written as given. When File is set,
// the data is read from that file while the package is written (Data is not
// used), so that a build holds one item in memory at a time.
struct ImageItem {
  ImageEntry Entry;
  std::vector<uint8_t> Data;
  std::string File;
  bool Compress = true;
};
struct MaskItem {
  MaskEntry Entry;
  std::vector<uint8_t> Data;
  std::string File;
  bool Compress = true;
};
struct MusicItem {
  MusicEntry Entry;
  std::vector<uint8_t> Data;
  std::string File;
  bool Compress = true;
};

struct PackageContent {
  // Every field is written as given except PackageSize, the counts and the
  // section sizes (and BackgroundSize), which the writer computes.
  PackageTrailer Trailer;
  std::array<std::string, kExtraDataCount> ExtraData;  // Windows-1252 bytes
  std::vector<uint8_t> FlashControl;
  std::vector<uint8_t> Preview;  // a BMP file
  std::vector<uint8_t> Banner;   // a BMP file
  std::vector<ImageItem> Images;
  std::vector<MaskItem> Masks;
  std::vector<uint8_t> Background;  // a picture file, Trailer.BackgroundExt names its type
  std::vector<MusicItem> Music;
  // When set, the section is read from this file instead of the vector above.
  std::string FlashControlFile, PreviewFile, BannerFile, BackgroundFile;
};

// Positions in a saver are 32-bit: stub and package together stay below
// 2 GiB.
inline constexpr int64_t kMaxSaverSize = std::numeric_limits<int32_t>::max();

// The package bytes: sections (each table followed by its items' data),
// trailer, mark. Throws std::length_error when a text is longer than 65535
// bytes or the package does not fit 32-bit positions, std::runtime_error
// when a File cannot be read.
std::vector<uint8_t> WritePackage(const PackageContent& content);

// The package's size with every item stored uncompressed, from the sizes of
// the data and of the Files (nothing is read). Throws std::runtime_error
// naming a File that is missing or not a regular file.
int64_t StoredPackageSize(const PackageContent& content);

// Throws std::length_error naming the limit when the stub and the content,
// counted before compression, would reach kMaxSaverSize; reads nothing.
void CheckSaverSize(const std::string& stubPath, const PackageContent& content);

// The existing output is not a saver and the caller did not ask to replace
// any file.
class OutputNotASaver : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the stub followed by the package into a temporary file beside
// outPath, flushes it to the disk and renames it over outPath, so that
// outPath is either the old file or the whole new saver; on any failure the
// temporary file is removed and the message gives the system's reason
// ("No space left on device"). The saver is executable when the stub is.
// An existing outPath that is not a saver (no package mark) is replaced only
// with replaceAnyFile; otherwise OutputNotASaver. A folder, device, FIFO or
// socket is never replaced. With content, items are
// read one at a time while writing, after CheckSaverSize. Returns the
// package's size.
int64_t WriteSaver(const std::string& stubPath, const std::string& outPath, const PackageContent& content,
                   bool replaceAnyFile = false);
void WriteSaver(const std::string& stubPath, const std::string& outPath, std::span<const uint8_t> package,
                bool replaceAnyFile = false);

// True when path is a regular file that ends in the package mark.
bool IsSaverFile(const std::string& path);

// The whole of a regular file. Never blocks on a FIFO or device; throws
// std::runtime_error with the system's reason.
std::vector<uint8_t> ReadSourceFile(const std::string& path);

}  // namespace glimmer
