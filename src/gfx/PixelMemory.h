// Zeroed memory for pixel buffers. A large block can be made shareable with
// another process (the X server maps a frame's own memory and reads it from
// there).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace glimmer {

namespace pixel_memory {
// From here on a block is mapped on its own: fresh pages from the system are
// zero without being written, whereas calloc clears a block by hand once
// glibc's own mapping threshold has risen past it (after a large free).
// No huge-page hint: on this kind of machine faulting in huge pages made
// start-up three times slower and stalled transition starts by 100 ms.
// Low enough for a 1920 x 1080 screen, so that it can be made shareable.
inline constexpr size_t kMappedBytes = size_t{4} << 20;
// Freed mapped blocks kept for the next block of the same size, up to this
// many bytes in all (four 3840 x 2160 frames). Memory given back to the
// system costs a page fault per 4 KB page when it is mapped again, on some
// virtual machines about 90 ms for one such frame; a kept block is only
// cleared.
inline constexpr size_t kKeptBytes = size_t{128} << 20;
}  // namespace pixel_memory

// Screen-size and photo-size blocks are mapped from the system, with their
// page tables filled at once (one fault per page costs more than the whole
// fill), or taken from the freed blocks kept; smaller blocks come from
// calloc. Zeroed. Throws std::bad_alloc.
void* AllocatePixelMemory(size_t bytes);

// bytes as given to AllocatePixelMemory. A mapped block that was never
// shared is kept for reuse while the kept blocks stay within kKeptBytes.
void FreePixelMemory(void* p, size_t bytes) noexcept;

// Maps count blocks of bytes, touches every page of them and keeps them for
// the next allocations of that size (within kKeptBytes): a worker can take
// the page faults of buffers the start-up will need while another thread
// waits for the window system. Blocks below the mapped size are left alone.
// Gives up within a megabyte once *stop is set (a worker of idle priority
// may get little time, and no one should wait for it). Returns how many
// blocks it kept.
int PrefaultPixelMemory(size_t bytes, int count, const std::atomic<bool>* stop = nullptr);

// Reads one byte of every page of the block at base. Under a hypervisor
// the first access of each page traps even once its page tables are
// filled, about 5 us a page here; a worker can take those traps for a
// block that another thread will write later. No thread may write or free
// the block meanwhile.
void WarmPixelMemory(const void* base, size_t bytes);

// Bytes of the freed blocks kept for reuse (tests, measurements).
size_t KeptPixelBytes();

// A block whose memory another process can map through its file.
struct SharedPixelBlock {
  uint64_t Id = 0;   // never given to another block, unlike the file descriptor
  size_t Bytes = 0;  // the file's size
};

// Makes the mapped block that starts at base (a bitmap's Bits())
// shareable. Mapped blocks live in a memory file from their allocation, so
// this only hands the file out; where the system gave none, the pixels are
// moved into one mapped at the same address. A block handed out is never
// kept for reuse. nullopt for small blocks, addresses inside a block, and
// where the system gives no memory file. No thread may write the block
// meanwhile.
std::optional<SharedPixelBlock> SharePixelBlock(const void* base);

// The block at base if it has been made shareable; nullopt otherwise. Any
// thread.
std::optional<SharedPixelBlock> FindSharedPixelBlock(const void* base);

// A new descriptor (close-on-exec) of the memory file of block id at base;
// -1 when that block is gone. The caller owns it.
int DuplicatePixelBlockFd(const void* base, uint64_t id);

}  // namespace glimmer
