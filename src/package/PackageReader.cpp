/*
 * Reads a package backwards from the end of the file: the fixed-size tail gives FileSize and the
 * trailer, and every section offset is then computed from those two. ReadTrailer or
 * ReadTrailerIfMarked must therefore run first on a Package; the other read steps only fill their
 * own part of it. Counts and sizes taken from the trailer are checked before use, and failures
 * name the field and offset through InTrailer. The two Apply functions read no file: they change a
 * Package already in memory, drawing from the caller's Random.
 */
#include "package/PackageReader.h"

#include <algorithm>
#include <new>
#include <utility>

#include "gfx/ByteOrder.h"
#include "gfx/PixelMath.h"
#include "platform/Random.h"
#include "platform/Trace.h"

namespace glimmer {
namespace {

// Turns a failed read into a BrokenPackage that names what was being read, so callers can use dst
// without checking a result.
void ReadExact(ByteSource& src, int64_t pos, std::span<uint8_t> dst, const char* what) {
  if (!src.ReadAt(pos, dst)) {
    throw BrokenPackage(std::string("cannot read ") + what + " at offset " + std::to_string(pos) + " (" +
                        std::to_string(dst.size()) + " bytes; file size " + std::to_string(src.Size()) + ")");
  }
}

std::string InTrailer(const Package& pkg) {
  return "in the trailer at offset " + std::to_string(pkg.FileSize - static_cast<int64_t>(kTailSize));
}

void RequireNonNegative(int32_t value, const char* name, const Package& pkg) {
  if (value < 0) {
    throw BrokenPackage(std::string(name) + " " + InTrailer(pkg) + " is negative: " + std::to_string(value));
  }
}

// The package must begin inside the file.
void CheckPackageStart(const ByteSource& src, const Package& pkg) {
  // The sign is checked first: a negative PackageSize would put the start past the end of the
  // file. A size that is too large shows up as a negative start, for example 1000 - 1200 = -200.
  RequireNonNegative(pkg.Trailer.PackageSize, "PackageSize", pkg);
  if (pkg.PackageStart() < 0 || pkg.PackageStart() > src.Size()) {
    throw BrokenPackage("PackageSize " + InTrailer(pkg) + " is larger than the file (" +
                        std::to_string(src.Size()) + " bytes): " + std::to_string(pkg.Trailer.PackageSize));
  }
}

// Checks that count records of recordSize bytes at pos lie inside the file
// before the table is sized, so that no count can force an allocation the
// file cannot back.
template <class Entry, size_t N, Entry (*Decode)(std::span<const uint8_t, N>)>
std::vector<Entry> ReadTable(ByteSource& src, const Package& pkg, int64_t pos, int32_t count, const char* name) {
  RequireNonNegative(count, name, pkg);
  // Widened to 64 bits before multiplying, since a large count times the record size can exceed 32
  // bits.
  const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(N);
  if (!src.Contains(pos, bytes)) {
    throw BrokenPackage(std::string(name) + " " + InTrailer(pkg) + " is " + std::to_string(count) + ": " +
                        std::to_string(count) + " records of " + std::to_string(N) + " bytes at offset " +
                        std::to_string(pos) + " do not fit the file (" + std::to_string(src.Size()) + " bytes)");
  }
  std::vector<Entry> table;
  table.reserve(static_cast<size_t>(count));
  // Read in batches of records: few reads for large tables, bounded buffer.
  constexpr int32_t kBatch = 256;
  // Sized for the largest batch actually needed. A count of 0 gives an empty buffer, skips the
  // loop and returns an empty table.
  std::vector<uint8_t> buffer(N * static_cast<size_t>(std::min(count, kBatch)));
  for (int32_t first = 0; first < count; first += kBatch) {
    // The last batch may be short: 600 records are read as 256, 256 and 88.
    const int32_t n = std::min(kBatch, count - first);
    const std::span<uint8_t> chunk(buffer.data(), N * static_cast<size_t>(n));
    ReadExact(src, pos + static_cast<int64_t>(first) * static_cast<int64_t>(N), chunk, name);
    for (int32_t i = 0; i < n; ++i) {
      // Decode takes a span of exactly N bytes, so each record is cut from the chunk at a multiple
      // of N.
      table.push_back(Decode(std::span<const uint8_t, N>(chunk.data() + N * static_cast<size_t>(i), N)));
    }
  }
  return table;
}

}  // namespace

bool ReadTrailerIfMarked(ByteSource& src, Package& pkg) {
  const int64_t size = src.Size();
  // Checked before the subtraction below, which would otherwise give a negative read position.
  if (size < static_cast<int64_t>(kTailSize)) {
    throw BrokenPackage("file too short for a package: " + std::to_string(size) + " bytes (trailer and mark take " +
                        std::to_string(kTailSize) + ")");
  }
  std::array<uint8_t, kTailSize> tail{};
  ReadExact(src, size - static_cast<int64_t>(kTailSize), tail, "trailer");
  // FileSize and Trailer are set even when the mark turns out wrong; ReadTrailer uses FileSize for
  // its message in that case.
  pkg.FileSize = size;
  pkg.Trailer = DecodeTrailer(std::span<const uint8_t, kTrailerSize>(tail.data(), kTrailerSize));
  Trace("Checking mark");
  // The view has an explicit length because the mark's bytes in the file have no terminator.
  const std::string_view mark(reinterpret_cast<const char*>(tail.data() + kTrailerSize), kPackageMarkSize);
  return mark == kPackageMark;
}

void ReadTrailer(ByteSource& src, Package& pkg) {
  if (!ReadTrailerIfMarked(src, pkg)) {
    throw BrokenPackage("no package mark \"" + std::string(kPackageMark) + "\" at offset " +
                        std::to_string(pkg.FileSize - static_cast<int64_t>(kPackageMarkSize)) +
                        " (the file's last bytes): not a saver");
  }
  Trace("Data start at " + std::to_string(pkg.PackageStart()));
}

void ReadExtraData(ByteSource& src, Package& pkg) {
  CheckPackageStart(src, pkg);
  const PackageTrailer& t = pkg.Trailer;
  // With no negative size, each section starts at or after the one before it, so comparing the
  // last start with the file size covers the whole chain. The offsets are summed in 64 bits and
  // cannot wrap.
  RequireNonNegative(t.FlashControlSize, "FlashControlSize", pkg);
  RequireNonNegative(t.PreviewSize, "PreviewSize", pkg);
  RequireNonNegative(t.BannerSize, "BannerSize", pkg);
  RequireNonNegative(t.ImageSectionSize, "ImageSectionSize", pkg);
  RequireNonNegative(t.MaskSectionSize, "MaskSectionSize", pkg);
  RequireNonNegative(t.BackgroundCompressedSize, "BackgroundCompressedSize", pkg);
  RequireNonNegative(t.MusicSectionSize, "MusicSectionSize", pkg);
  int64_t pos = pkg.ExtraDataStart();
  if (pos > src.Size()) {
    throw BrokenPackage("the section sizes " + InTrailer(pkg) + " put ExtraData at offset " + std::to_string(pos) +
                        ", past the end of the file (" + std::to_string(src.Size()) + " bytes)");
  }
  // The texts have no index. Each one's position is known only after the previous one has been
  // read, so they are read in order, with ReadPackageString moving pos along.
  for (int i = 0; i < kExtraDataCount; ++i) pkg.ExtraData[i] = ReadPackageString(src, pos);
}

std::string ReadPackageString(ByteSource& src, int64_t& pos) {
  std::array<uint8_t, 2> len{};
  ReadExact(src, pos, len, "ExtraData length");
  const uint16_t n = le::U16(len.data());
  // The length is checked against the file before the string is allocated, and the error still
  // reports the position of the length field.
  if (!src.Contains(pos + 2, n)) {
    throw BrokenPackage("ExtraData text at offset " + std::to_string(pos) + " (" + std::to_string(n) +
                        " bytes) runs past the end of the file (" + std::to_string(src.Size()) + " bytes)");
  }
  std::string text(n, '\0');
  ReadExact(src, pos + 2, std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), n), "ExtraData text");
  // pos moves only after both reads succeed. A text of 5 bytes at 100 has its length at 100 and
  // its bytes at 102 to 106, and leaves pos at 107.
  pos += 2 + n;
  return text;
}

void ReadImageTable(ByteSource& src, Package& pkg) {
  CheckPackageStart(src, pkg);
  // The table stands at the very start of its section, so the section offset is also the offset of
  // the first record.
  pkg.Images = ReadTable<ImageEntry, kImageEntrySize, DecodeImageEntry>(src, pkg, pkg.ImageSectionStart(),
                                                                         pkg.Trailer.ImageCount, "ImageCount");
}

void ReadMaskTable(ByteSource& src, Package& pkg) {
  CheckPackageStart(src, pkg);
  pkg.Masks = ReadTable<MaskEntry, kMaskEntrySize, DecodeMaskEntry>(src, pkg, pkg.MaskSectionStart(),
                                                                     pkg.Trailer.MaskCount, "MaskCount");
}

void ReadMusicTable(ByteSource& src, Package& pkg) {
  CheckPackageStart(src, pkg);
  pkg.Music = ReadTable<MusicEntry, kMusicEntrySize, DecodeMusicEntry>(src, pkg, pkg.MusicSectionStart(),
                                                                        pkg.Trailer.MusicCount, "MusicCount");
}

ColorValue ApplyRandomBackground(Package& pkg, Random& random) {
  // Without RandomColors the trailer's own first colour is returned and nothing is drawn for
  // colours.
  ColorValue window = pkg.Trailer.BackgroundColor1;
  if (pkg.Trailer.RandomColors) {
    window = RandomColor(random);
    pkg.Trailer.BackgroundColor1 = window;
    // Drawn after the first colour and before the gradient; changing this order would give
    // different results from the same random sequence.
    pkg.Trailer.BackgroundColor2 = RandomColor(random);
  }
  // Independent of RandomColors. Next(8) + 1 is meant for styles counted from 1, not 0.
  if (pkg.Trailer.RandomGradient) pkg.Trailer.GradientStyle = random.Next(8) + 1;
  return window;
}

void ApplyPlayOneRandom(Package& pkg, bool playOneRandom, Random& random) {
  // Both the trailer's count and the loaded table must exceed one, so calling this before
  // ReadMusicTable changes nothing and draws no number.
  if (!playOneRandom || pkg.Trailer.MusicCount <= 1 || pkg.Music.size() <= 1) return;
  const int index = random.Next(static_cast<int>(pkg.Music.size()));
  // The drawn entry is moved to the front before the rest are cut off. The count is then set to 1
  // so that trailer and table still agree.
  pkg.Music[0] = pkg.Music[static_cast<size_t>(index)];
  pkg.Music.resize(1);
  pkg.Trailer.MusicCount = 1;
}

Package ReadPackage(ByteSource& src) {
  Package pkg;
  try {
    // The trailer must come first, since the later steps compute their offsets from it. An
    // allocation failure in any step is reported as BrokenPackage, while other exceptions pass
    // through unchanged.
    ReadTrailer(src, pkg);
    ReadExtraData(src, pkg);
    ReadImageTable(src, pkg);
    ReadMaskTable(src, pkg);
    ReadMusicTable(src, pkg);
  } catch (const std::bad_alloc&) {
    throw BrokenPackage("out of memory");
  }
  Trace("Success");
  return pkg;
}

Package ReadPackage(const std::string& path) {
  // The file source lives only for this call; the Package holds table entries and texts, not item
  // data.
  FileByteSource src(path);
  return ReadPackage(src);
}

}  // namespace glimmer
