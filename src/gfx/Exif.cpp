/*
 * Looks up fields in an EXIF block and turns a photo's capture time into a std::tm. ExifReader
 * checks the header once and keeps a view of the TIFF data, so the caller's bytes must outlive it;
 * offsets count from the start of that data. ExifDateTaken follows a chain: the first IFD points
 * to the Exif IFD, whose date entry gives the offset of the text. A missing or malformed link ends
 * in nullopt.
 */
#include "gfx/Exif.h"

#include <cstring>

namespace glimmer {

ExifReader::ExifReader(std::span<const uint8_t> app1) {
  constexpr uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (app1.size() < 6 + 8 || std::memcmp(app1.data(), kExif, 6) != 0) return;
  const std::span<const uint8_t> tiff = app1.subspan(6);
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little_ = true;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    little_ = false;
  } else {
    return;
  }
  // Must be set before the check below, because U16 reads through tiff_. It is emptied again on
  // failure, since Valid() looks at nothing else.
  tiff_ = tiff;
  if (U16(2) != 42) {
    tiff_ = {};
    return;
  }
  firstIfd_ = U32(4);
}

uint32_t ExifReader::U16(uint64_t at) const {
  if (at + 2 > tiff_.size()) return 0;
  const uint8_t* p = tiff_.data() + at;
  return little_ ? static_cast<uint32_t>(p[0] | p[1] << 8) : static_cast<uint32_t>(p[0] << 8 | p[1]);
}

uint32_t ExifReader::U32(uint64_t at) const {
  if (at + 4 > tiff_.size()) return 0;
  return little_ ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2);
}

std::span<const uint8_t> ExifReader::Bytes(uint64_t at, uint64_t size) const {
  // The first test keeps the subtraction from wrapping, and comparing this way avoids a sum of
  // offset and size that could overflow.
  if (at > tiff_.size() || size > tiff_.size() - at) return {};
  return tiff_.subspan(at, size);
}

std::optional<ExifReader::Entry> ExifReader::Find(uint64_t ifd, uint16_t tag) const {
  if (ifd + 2 > tiff_.size()) return std::nullopt;
  const uint32_t count = U16(ifd);
  for (uint32_t i = 0; i < count; ++i) {
    // Entries of 12 bytes follow a 2-byte count, so entry 2 starts at ifd + 26. If a tag occurs
    // twice, the first one is returned.
    const uint64_t entry = ifd + 2 + uint64_t{12} * i;
    if (entry + 12 > tiff_.size()) break;
    if (U16(entry) == tag) return Entry{U16(entry + 2), U32(entry + 4), entry + 8};
  }
  return std::nullopt;
}

std::optional<std::tm> ExifDateTaken(std::span<const uint8_t> app1) {
  constexpr uint16_t kExifIfdTag = 0x8769, kDateTimeOriginalTag = 0x9003;
  constexpr uint32_t kAscii = 2, kLong = 4, kDateLength = 19;
  const ExifReader exif(app1);
  if (!exif.Valid()) return std::nullopt;
  const auto pointer = exif.Find(exif.FirstIfd(), kExifIfdTag);
  if (!pointer || pointer->Type != kLong || pointer->Count != 1) return std::nullopt;
  const auto date = exif.Find(exif.U32(pointer->ValueAt), kDateTimeOriginalTag);
  if (!date || date->Type != kAscii || date->Count < kDateLength) return std::nullopt;
  // More than four bytes: the value field holds the text's offset.
  const std::span<const uint8_t> text = exif.Bytes(exif.U32(date->ValueAt), kDateLength);
  if (text.empty()) return std::nullopt;
  int fields[6] = {};
  constexpr int kStart[6] = {0, 5, 8, 11, 14, 17}, kWidth[6] = {4, 2, 2, 2, 2, 2};
  for (int f = 0; f < 6; ++f) {
    for (int i = 0; i < kWidth[f]; ++i) {
      const uint8_t c = text[static_cast<size_t>(kStart[f] + i)];
      if (c < '0' || c > '9') return std::nullopt;  // also "    :  :  " of cameras without a clock
      fields[f] = fields[f] * 10 + (c - '0');
    }
  }
  if (fields[0] == 0 || fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31 || fields[3] > 23 ||
      fields[4] > 59 || fields[5] > 60)
    return std::nullopt;
  std::tm t{};
  t.tm_year = fields[0] - 1900;
  t.tm_mon = fields[1] - 1;
  t.tm_mday = fields[2];
  t.tm_hour = fields[3];
  t.tm_min = fields[4];
  t.tm_sec = fields[5];
  // Weekday and day of the year for %A, %j ...; UTC so no zone shifts the day.
  std::tm utc = t;
  // timegm may rewrite the fields it is given, so it works on a copy and only the two derived days
  // are taken over.
  if (timegm(&utc) == -1) return std::nullopt;
  t.tm_wday = utc.tm_wday;
  t.tm_yday = utc.tm_yday;
  t.tm_isdst = -1;
  return t;
}

}  // namespace glimmer
