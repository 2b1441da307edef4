#include "gfx/PixelMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace glimmer {

namespace {

struct MappedBlock {
  uint64_t Id = 0;
  size_t Bytes = 0;
  int Fd = -1;           // the memory file, once shared
  bool Refused = false;  // the system gave no memory file: not tried again
};

// Copies the block's pixels into a new memory file and maps that over the
// block; the file's descriptor, -1 when the system refused (the block is
// then as it was).
int MoveIntoMemoryFile(void* base, size_t bytes) {
  const int fd = memfd_create("glimmer-pixels", MFD_CLOEXEC);
  if (fd < 0) return -1;
  bool ok = ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  for (size_t done = 0; ok && done < bytes;) {
    const ssize_t n = pwrite(fd, static_cast<const char*>(base) + done, bytes - done, static_cast<off_t>(done));
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // Replaces the anonymous pages in one step; the address stays.
  if (ok) ok = mmap(base, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
  if (!ok) {
    close(fd);
    return -1;
  }
  return fd;
}

// The live mapped blocks by base address. Never destroyed: bitmaps with
// static lifetime free their blocks after main.
class BlockRegistry {
 public:
  static BlockRegistry& Get() {
    static BlockRegistry* registry = new BlockRegistry;
    return *registry;
  }

  void Add(void* base, size_t bytes) {
    std::lock_guard lock(mutex_);
    blocks_[base] = MappedBlock{++lastId_, bytes};
  }
  // The block's memory file, which the caller closes; -1 for none.
  int Remove(void* base) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(base);
    if (it == blocks_.end()) return -1;
    const int fd = it->second.Fd;
    blocks_.erase(it);
    return fd;
  }
  std::optional<SharedPixelBlock> Find(const void* base) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(base);
    if (it == blocks_.end() || it->second.Fd < 0) return std::nullopt;
    return SharedPixelBlock{it->second.Id, it->second.Bytes};
  }
  std::optional<SharedPixelBlock> Share(const void* base) {
    MappedBlock block;
    {
      std::lock_guard lock(mutex_);
      auto it = blocks_.find(base);
      if (it == blocks_.end() || it->second.Refused) return std::nullopt;
      block = it->second;
    }
    if (block.Fd >= 0) return SharedPixelBlock{block.Id, block.Bytes};
    // Outside the lock: the copy takes milliseconds, and the caller holds
    // the block, so no one frees it meanwhile.
    const int fd = MoveIntoMemoryFile(const_cast<void*>(base), block.Bytes);
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(base);
    if (it == blocks_.end() || it->second.Id != block.Id) {
      if (fd >= 0) close(fd);
      return std::nullopt;
    }
    it->second.Fd = fd;
    it->second.Refused = fd < 0;
    if (fd < 0) return std::nullopt;
    return SharedPixelBlock{block.Id, block.Bytes};
  }
  int Duplicate(const void* base, uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(base);
    if (it == blocks_.end() || it->second.Id != id || it->second.Fd < 0) return -1;
    return fcntl(it->second.Fd, F_DUPFD_CLOEXEC, 0);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const void*, MappedBlock> blocks_;
  uint64_t lastId_ = 0;
};

}  // namespace

void* AllocatePixelMemory(size_t bytes) {
  using namespace pixel_memory;
  if (bytes < kMappedBytes) {
    void* p = std::calloc(bytes, 1);
    if (p == nullptr && bytes > 0) throw std::bad_alloc();
    return p;
  }
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  BlockRegistry::Get().Add(p, bytes);
  return p;
}

void FreePixelMemory(void* p, size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes < pixel_memory::kMappedBytes) {
    std::free(p);
    return;
  }
  // Out of the registry before the address can be mapped again.
  const int fd = BlockRegistry::Get().Remove(p);
  munmap(p, bytes);
  if (fd >= 0) close(fd);
}

std::optional<SharedPixelBlock> SharePixelBlock(const void* base) { return BlockRegistry::Get().Share(base); }

std::optional<SharedPixelBlock> FindSharedPixelBlock(const void* base) { return BlockRegistry::Get().Find(base); }

int DuplicatePixelBlockFd(const void* base, uint64_t id) { return BlockRegistry::Get().Duplicate(base, id); }

}  // namespace glimmer
