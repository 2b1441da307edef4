/*
 * Opens a saver's package for a command and turns a failure into one line on stderr plus an exit
 * status, which the caller passes on. When the package is broken, a second look at the file
 * decides whether to report a cut-off instead: the file must carry the player mark, yield no
 * trailer and end exactly where its ELF section header table ends. The title helper converts from
 * Windows-1252 for display.
 */
#include "SaverFile.h"

#include <array>
#include <cstring>
#include <iostream>

#include "gfx/ByteOrder.h"
#include "package/ByteSource.h"
#include "package/PlayerMark.h"
#include "package/Windows1252.h"

namespace glimmer::tool {

std::optional<Package> OpenSaver(const std::string& command, const std::string& file, int& status) {
  try {
    return ReadPackage(file);
  } catch (const PackageOpenError& e) {
    std::cerr << "glimmerbox " << command << ": " << e.what() << "\n";
    status = 1;
  } catch (const BrokenPackage& e) {
    std::cerr << "glimmerbox " << command << ": " << file << ": " << (PackageCutOff(file) ? kPackageCutOff : e.what())
              << "\n";
    status = 2;
  }
  return std::nullopt;
}

namespace {

// Where a 64-bit little-endian ELF file's section header table ends: strip
// rewrites a program with that table last, so a stripped file ends there.
std::optional<int64_t> ElfEnd(ByteSource& src) {
  std::array<uint8_t, 64> header{};
  if (src.Size() < static_cast<int64_t>(header.size()) || !src.ReadAt(0, header)) return std::nullopt;
  if (std::memcmp(header.data(), "\x7f" "ELF", 4) != 0 || header[4] != 2 || header[5] != 1) return std::nullopt;
  const uint64_t tableAt = le::U32(&header[0x28]) | (static_cast<uint64_t>(le::U32(&header[0x2C])) << 32);
  // Entry size times entry count: 29 headers of 64 bytes take 1856 bytes.
  const uint64_t tableSize = static_cast<uint64_t>(le::U16(&header[0x3A])) * le::U16(&header[0x3C]);
  if (tableAt > static_cast<uint64_t>(src.Size())) return std::nullopt;
  return static_cast<int64_t>(tableAt + tableSize);
}

}  // namespace

bool PackageCutOff(const std::string& file) {
  if (!CarriesPlayerMark(file)) return false;
  try {
    FileByteSource src(file);
    Package pkg;
    if (src.Size() >= static_cast<int64_t>(kTailSize) && ReadTrailerIfMarked(src, pkg)) return false;
    // An empty result from ElfEnd equals no size, so a file that is not such an ELF program
    // answers false.
    return ElfEnd(src) == src.Size();
  } catch (const std::exception&) {
    return false;
  }
}

std::string SaverTitle(const Package& pkg, const std::string& fallback) {
  const std::string title = Windows1252ToUtf8(pkg.Title());
  return title.empty() ? fallback : title;
}

}  // namespace glimmer::tool
