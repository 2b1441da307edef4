// Zeroed memory for pixel buffers. Header-only, so that code which only
// holds bitmaps (the platform layer) needs no gfx library.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace glimmer {

namespace pixel_memory {
// From here on a block is mapped on its own (glibc would map blocks above
// 32 MiB anyway, but without asking for huge pages).
inline constexpr size_t kMappedBytes = size_t{8} << 20;
inline constexpr size_t kHugePage = size_t{2} << 20;
// Whole huge pages, so that the kernel places the mapping on a huge-page
// boundary.
inline size_t MappedLength(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace pixel_memory

// Screen-size and photo-size blocks are mapped from the system in huge pages
// where it has them: zero without being written, and a few hundred page
// faults instead of tens of thousands when first touched. Smaller blocks
// come from calloc. Throws std::bad_alloc.
inline void* AllocatePixelMemory(size_t bytes) {
  using namespace pixel_memory;
  if (bytes < kMappedBytes) {
    void* p = std::calloc(bytes, 1);
    if (p == nullptr && bytes > 0) throw std::bad_alloc();
    return p;
  }
  const size_t length = MappedLength(bytes);
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  madvise(p, length, MADV_HUGEPAGE);  // a hint: without huge pages it still works
  return p;
}

// bytes as given to AllocatePixelMemory.
inline void FreePixelMemory(void* p, size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes < pixel_memory::kMappedBytes) {
    std::free(p);
  } else {
    munmap(p, pixel_memory::MappedLength(bytes));
  }
}

}  // namespace glimmer
