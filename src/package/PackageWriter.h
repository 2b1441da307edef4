// The package writer, the inverse of the reader: lays out the sections,
// fills the table entries' positions and sizes and the trailer's counts and
// section sizes, and appends trailer and mark. Used by the glimmerbox tool
// and to make test fixtures.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "package/PackageFormat.h"

namespace glimmer {

// An item and its data. The writer sets Entry.Start, Size and
// CompressedSize; every other field is written as given.
struct ImageItem {
  ImageEntry Entry;
  std::vector<uint8_t> Data;
  bool Compress = true;
};
struct MaskItem {
  MaskEntry Entry;
  std::vector<uint8_t> Data;
  bool Compress = true;
};
struct MusicItem {
  MusicEntry Entry;
  std::vector<uint8_t> Data;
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
};

// The package bytes: sections (each table followed by its items' data),
// trailer, mark. Throws std::length_error when a text is longer than 65535
// bytes or the package does not fit 32-bit positions.
std::vector<uint8_t> WritePackage(const PackageContent& content);

// Writes stub followed by package to outPath (replacing it), keeping the
// stub's executable bits. Throws std::runtime_error on I/O failure and
// std::length_error when the saver would reach 2 GiB.
void WriteSaver(const std::string& stubPath, const std::string& outPath, std::span<const uint8_t> package);

}  // namespace glimmer
