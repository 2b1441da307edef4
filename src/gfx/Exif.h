// A bounds-checked reader of an EXIF block (the APP1 payload that starts
// with "Exif\0\0"): its TIFF header, byte order and IFD entries.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>

namespace glimmer {

class ExifReader {
 public:
  struct Entry {
    uint32_t Type = 0;   // 2 ASCII, 3 SHORT, 4 LONG ...
    uint32_t Count = 0;
    uint64_t ValueAt = 0;  // offset of the entry's 4-byte value field in the TIFF data
  };

  // Not Valid() when the payload is not EXIF or its header is damaged.
  explicit ExifReader(std::span<const uint8_t> app1);
  bool Valid() const { return !tiff_.empty(); }

  // Offset of the first IFD (IFD0).
  uint64_t FirstIfd() const { return firstIfd_; }
  // The entry of tag in the IFD at offset ifd; nullopt when missing or out of bounds.
  std::optional<Entry> Find(uint64_t ifd, uint16_t tag) const;
  // Fields in the block's byte order; 0 past the end.
  uint32_t U16(uint64_t at) const;
  uint32_t U32(uint64_t at) const;
  // size bytes at offset at; empty when they are not all inside the block.
  std::span<const uint8_t> Bytes(uint64_t at, uint64_t size) const;

 private:
  std::span<const uint8_t> tiff_;
  bool little_ = true;
  uint64_t firstIfd_ = 0;
};

// DateTimeOriginal (tag 0x9003 of the Exif IFD, "YYYY:MM:DD HH:MM:SS"), the
// moment the photo was taken, as local broken-down time (tm_isdst -1);
// nullopt when the block has none or it is blank or malformed.
std::optional<std::tm> ExifDateTaken(std::span<const uint8_t> app1);

}  // namespace glimmer
