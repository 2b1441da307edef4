/*
 * Serves bounds-checked reads from a borrowed span; a read outside it fails and leaves dst
 * untouched.
 */
#include "package/MemoryByteSource.h"

#include <cstring>

namespace glimmer {

bool MemoryByteSource::ReadAt(int64_t pos, std::span<uint8_t> dst) {
  if (!Contains(pos, static_cast<int64_t>(dst.size()))) return false;
  if (!dst.empty()) std::memcpy(dst.data(), bytes_.data() + pos, dst.size());
  return true;
}

}  // namespace glimmer
