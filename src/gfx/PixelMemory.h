// Zeroed memory for pixel buffers. Header-only, so that code which only
// holds bitmaps (the platform layer) needs no gfx library.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace glimmer {

namespace pixel_memory {
// From here on a block is mapped on its own: fresh pages from the system are
// zero without being written, whereas calloc clears a block by hand once
// glibc's own mapping threshold has risen past it (after a large free).
// No huge-page hint: on this kind of machine faulting in huge pages made
// start-up three times slower and stalled transition starts by 100 ms.
inline constexpr size_t kMappedBytes = size_t{8} << 20;
}  // namespace pixel_memory

// Screen-size and photo-size blocks are mapped from the system; smaller
// blocks come from calloc. Throws std::bad_alloc.
inline void* AllocatePixelMemory(size_t bytes) {
  using namespace pixel_memory;
  if (bytes < kMappedBytes) {
    void* p = std::calloc(bytes, 1);
    if (p == nullptr && bytes > 0) throw std::bad_alloc();
    return p;
  }
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

// bytes as given to AllocatePixelMemory.
inline void FreePixelMemory(void* p, size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes < pixel_memory::kMappedBytes) {
    std::free(p);
  } else {
    munmap(p, bytes);
  }
}

}  // namespace glimmer
