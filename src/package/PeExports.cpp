/*
 * Reads the export names out of a PE image held in memory, and builds a small PE32 library image
 * holding such a table. The reader goes from the MZ header to the PE signature, the COFF and
 * optional headers and the section table, then follows the export directory to its name pointers.
 * PeImage checks reads against the file's size and turns relative virtual addresses into file
 * offsets, so the sections must be added before the first address is resolved. Damage surfaces as
 * PeFormatError, which PeExports turns into false.
 */
#include "package/PeExports.h"

#include <algorithm>

#include "gfx/ByteOrder.h"

namespace glimmer {

namespace {

constexpr uint16_t kDllCharacteristic = 0x2000;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr size_t kSectionHeaderSize = 40;
// More names than any real control has: a hostile count stops here.
constexpr uint32_t kMaxExportNames = 65536;

class PeImage {
 public:
  explicit PeImage(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The length is compared with what is left after offset, not added to it, so a huge value cannot
  // wrap past the check. With 100 bytes, offset 98 and length 4, the test is 4 > 2 and it throws.
  const uint8_t* At(uint64_t offset, uint64_t length) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset) throw PeFormatError("table outside the file");
    return bytes_.data() + offset;
  }
  uint16_t U16(uint64_t offset) const { return le::U16(At(offset, 2)); }
  uint32_t U32(uint64_t offset) const { return le::U32(At(offset, 4)); }

  void AddSection(uint32_t virtualAddress, uint32_t virtualSize, uint32_t rawOffset, uint32_t rawSize) {
    // The address range is the larger of the two sizes, so a section whose virtual size is 0 still
    // maps its file data. Where the virtual size is larger, Offset rejects the tail that has no
    // bytes in the file.
    sections_.push_back({virtualAddress, std::max(virtualSize, rawSize), rawOffset, rawSize});
  }
  // File offset of a relative virtual address.
  uint64_t Offset(uint32_t rva) const {
    for (const Section& s : sections_) {
      // The order matters: the subtraction is unsigned and would wrap if rva were below the
      // section. For a section at 0x1000 with raw offset 0x200, rva 0x1010 gives delta 0x10 and
      // file offset 0x210. If sections overlap, the first one added wins.
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.Size) {
        const uint32_t delta = rva - s.VirtualAddress;
        if (delta >= s.RawSize) throw PeFormatError("address in uninitialised data");
        return static_cast<uint64_t>(s.RawOffset) + delta;
      }
    }
    throw PeFormatError("address outside every section");
  }
  std::string CString(uint32_t rva) const {
    const uint64_t start = Offset(rva);
    // Throws when the string would start at or past the end of the file. After that the loop stops
    // at the zero byte or at the end of the file, so an unterminated name comes back as far as it
    // goes.
    At(start, 1);
    std::string s;
    for (uint64_t i = start; i < bytes_.size() && bytes_[i] != 0; ++i) s.push_back(static_cast<char>(bytes_[i]));
    return s;
  }

 private:
  struct Section {
    uint32_t VirtualAddress, Size, RawOffset, RawSize;
  };
  std::span<const uint8_t> bytes_;
  std::vector<Section> sections_;
};

}  // namespace

std::vector<std::string> PeExportNames(std::span<const uint8_t> bytes) {
  PeImage image(bytes);
  // The size test must come first, because the two bytes are indexed directly and not through At.
  // 64 bytes is the whole DOS header, whose last field, at 0x3C, gives the position of the PE
  // signature.
  if (bytes.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z') throw PeFormatError("no MZ header");
  const uint32_t pe = image.U32(0x3C);
  const uint8_t* signature = image.At(pe, 4);
  if (signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 || signature[3] != 0)
    throw PeFormatError("no PE signature");
  // Widened to 64 bits before adding, so a signature position near 4 GiB cannot wrap round to a
  // small offset.
  const uint64_t coff = static_cast<uint64_t>(pe) + 4;
  const uint16_t sectionCount = image.U16(coff + 2);
  const uint16_t optionalSize = image.U16(coff + 16);
  const uint16_t characteristics = image.U16(coff + 18);
  if ((characteristics & kDllCharacteristic) == 0) throw PeFormatError("not a library");
  const uint64_t optional = coff + 20;
  const uint16_t magic = image.U16(optional);
  uint64_t directories = 0;
  // The directory count sits 16 bytes later in PE32+, where the four stack and heap sizes before
  // it take 8 bytes instead of 4.
  if (magic == kPe32Magic) {
    directories = optional + 92;
  } else if (magic == kPe32PlusMagic) {
    directories = optional + 108;
  } else {
    throw PeFormatError("unknown optional header");
  }
  if (directories + 4 > optional + optionalSize) throw PeFormatError("optional header too short");
  const uint32_t directoryCount = image.U32(directories);
  const uint64_t sectionTable = optional + optionalSize;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const uint64_t h = sectionTable + static_cast<uint64_t>(i) * kSectionHeaderSize;
    // A section header stores virtual size (8), address (12), raw size (16) and raw offset (20),
    // while AddSection takes the address before the size and the raw offset before the raw size.
    image.AddSection(image.U32(h + 12), image.U32(h + 8), image.U32(h + 20), image.U32(h + 16));
  }
  std::vector<std::string> names;
  // A library with no room for the first directory entry, the export table, is valid and simply
  // has no names; the same holds below for a zero address or a zero name count.
  if (directoryCount == 0 || directories + 4 + 8 > optional + optionalSize) return names;
  const uint32_t exportRva = image.U32(directories + 4);
  if (exportRva == 0) return names;
  const uint64_t table = image.Offset(exportRva);
  const uint32_t nameCount = image.U32(table + 24);
  const uint32_t namesRva = image.U32(table + 32);
  if (nameCount > kMaxExportNames) throw PeFormatError("too many export names");
  if (nameCount == 0) return names;
  const uint64_t nameArray = image.Offset(namesRva);
  // Checks the whole pointer array in one go, 12 bytes for three names, before any name is
  // collected. The array is read as one contiguous run from the file offset of its first entry.
  image.At(nameArray, static_cast<uint64_t>(nameCount) * 4);
  for (uint32_t i = 0; i < nameCount; ++i) names.push_back(image.CString(image.U32(nameArray + 4ull * i)));
  return names;
}

bool PeExports(std::span<const uint8_t> image, const std::string& name) {
  try {
    const std::vector<std::string> names = PeExportNames(image);
    return std::find(names.begin(), names.end(), name) != names.end();
  } catch (const PeFormatError&) {
    return false;
  }
}

// Builds the section first, because the headers need its final size, then writes the headers into
// a zero-filled buffer and copies the section behind them. Fields not set here stay zero.
std::vector<uint8_t> BuildPeLibrary(const std::vector<std::string>& exportNames) {
  constexpr uint32_t kPe = 0x80, kOptionalSize = 224, kSectionRva = 0x1000, kFileAlign = 0x200;
  const uint32_t headersEnd = kPe + 4 + 20 + kOptionalSize + kSectionHeaderSize;
  // Rounds up to the file alignment: the headers end at 128 + 4 + 20 + 224 + 40 = 416, so the
  // section data starts at 512.
  const uint32_t rawOffset = (headersEnd + kFileAlign - 1) / kFileAlign * kFileAlign;
  // Section layout: export directory (40), function address table, name
  // pointers, ordinals, the library name, the names, then one "ret" byte.
  const uint32_t n = static_cast<uint32_t>(exportNames.size());
  // With two names the fixed part is 40 + 8 + 8 + 4 = 60 bytes. The library name then starts at 60
  // and takes 12 with its zero, so the first export name is at 72, address 0x1048.
  std::vector<uint8_t> section(40 + 4 * n + 4 * n + 2 * n);
  const uint32_t dllName = static_cast<uint32_t>(section.size());
  for (char c : std::string("SWFLASH.OCX")) section.push_back(static_cast<uint8_t>(c));
  section.push_back(0);
  std::vector<uint32_t> nameRvas;
  for (const std::string& name : exportNames) {
    nameRvas.push_back(kSectionRva + static_cast<uint32_t>(section.size()));
    section.insert(section.end(), name.begin(), name.end());
    section.push_back(0);
  }
  const uint32_t code = kSectionRva + static_cast<uint32_t>(section.size());
  section.push_back(0xC3);
  // Taken only after the last push_back, since growing the vector may move its buffer. The resize
  // below comes after the last use of d for the same reason.
  uint8_t* d = section.data();
  le::PutU32(d + 12, kSectionRva + dllName);
  le::PutU32(d + 16, 1);  // ordinal base
  le::PutU32(d + 20, n);
  le::PutU32(d + 24, n);
  le::PutU32(d + 28, kSectionRva + 40);
  le::PutU32(d + 32, kSectionRva + 40 + 4 * n);
  le::PutU32(d + 36, kSectionRva + 40 + 8 * n);
  for (uint32_t i = 0; i < n; ++i) {
    le::PutU32(d + 40 + 4 * i, code);
    le::PutU32(d + 40 + 4 * n + 4 * i, nameRvas[i]);
    le::PutU16(d + 40 + 8 * n + 2 * i, static_cast<uint16_t>(i));
  }
  const uint32_t rawSize = (static_cast<uint32_t>(section.size()) + kFileAlign - 1) / kFileAlign * kFileAlign;
  section.resize(rawSize);

  std::vector<uint8_t> out(rawOffset + rawSize);
  uint8_t* p = out.data();
  p[0] = 'M';
  p[1] = 'Z';
  le::PutU32(p + 0x3C, kPe);
  p[kPe] = 'P';
  p[kPe + 1] = 'E';
  uint8_t* coff = p + kPe + 4;
  le::PutU16(coff, 0x14C);  // i386
  le::PutU16(coff + 2, 1);
  le::PutU16(coff + 16, kOptionalSize);
  le::PutU16(coff + 18, 0x2102);  // executable, 32-bit, DLL
  uint8_t* opt = coff + 20;
  le::PutU16(opt, kPe32Magic);
  le::PutU32(opt + 28, 0x10000000);  // image base
  le::PutU32(opt + 32, 0x1000);      // section alignment
  le::PutU32(opt + 36, kFileAlign);
  le::PutU32(opt + 56, kSectionRva + 0x1000);  // image size
  le::PutU32(opt + 60, rawOffset);             // header size
  le::PutU32(opt + 92, 16);                    // data directories
  le::PutU32(opt + 96, kSectionRva);           // export table
  le::PutU32(opt + 100, static_cast<uint32_t>(40 + 10 * n));
  uint8_t* sh = opt + kOptionalSize;
  std::copy_n(".edata", 6, sh);
  le::PutU32(sh + 8, rawSize);
  le::PutU32(sh + 12, kSectionRva);
  le::PutU32(sh + 16, rawSize);
  le::PutU32(sh + 20, rawOffset);
  le::PutU32(sh + 36, 0x40000000);  // readable
  std::copy(section.begin(), section.end(), out.begin() + rawOffset);
  return out;
}

}  // namespace glimmer
