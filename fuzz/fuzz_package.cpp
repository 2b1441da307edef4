// libFuzzer target for the package reader: the whole start-up reading in
// both modes on arbitrary bytes, then inflation of every compressed item the
// tables point at. Anything but a BrokenPackage escaping, a crash, a leak or
// an oversized allocation is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "package/ItemExtraction.h"
#include "package/MemoryByteSource.h"
#include "package/ReadData.h"
#include "platform/MemoryRegistryStore.h"
#include "platform/Random.h"

namespace {

using namespace glimmer;

void InflateAt(ByteSource& src, std::span<const uint8_t> bytes, int64_t pos, int32_t size, int32_t compressedSize) {
  if (compressedSize <= 0 || !src.Contains(pos, compressedSize)) return;
  auto out = InflateCapped(bytes.subspan(static_cast<size_t>(pos), static_cast<size_t>(compressedSize)), size);
  if (out && static_cast<int64_t>(out->size()) > size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  MemoryRegistryStore store;
  StdRandom random(1);
  for (bool configMode : {true, false}) {
    MemoryByteSource src(bytes);
    SaverData out;
    try {
      ReadData(src, configMode, store, random, out);
    } catch (const BrokenPackage&) {
      continue;
    }
    if (configMode) continue;
    const Package& p = out.Pkg;
    for (const auto& e : p.Images) InflateAt(src, bytes, p.PositionOf(e), e.Size, e.CompressedSize);
    for (const auto& e : p.Masks) InflateAt(src, bytes, p.PositionOf(e), e.Size, e.CompressedSize);
    for (const auto& e : p.Music) InflateAt(src, bytes, p.PositionOf(e), e.Size, e.CompressedSize);
    InflateAt(src, bytes, p.BackgroundStart(), p.Trailer.BackgroundSize, p.Trailer.BackgroundCompressedSize);
  }
  return 0;
}
