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

struct BlockFile {
  int Fd = -1;
  uint64_t Id = 0;
  size_t Bytes = 0;
};

// The memory files of the live shareable blocks, by base address. Never
// destroyed: bitmaps with static lifetime free their blocks after main.
class BlockRegistry {
 public:
  static BlockRegistry& Get() {
    static BlockRegistry* registry = new BlockRegistry;
    return *registry;
  }

  void Add(void* base, int fd, size_t bytes) {
    std::lock_guard lock(mutex_);
    blocks_[base] = BlockFile{fd, ++lastId_, bytes};
  }
  // The block's file descriptor, which the caller closes; -1 when base is no
  // shareable block.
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
    if (it == blocks_.end()) return std::nullopt;
    return SharedPixelBlock{it->second.Id, it->second.Bytes};
  }
  int Duplicate(const void* base, uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(base);
    if (it == blocks_.end() || it->second.Id != id) return -1;
    return fcntl(it->second.Fd, F_DUPFD_CLOEXEC, 0);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const void*, BlockFile> blocks_;
  uint64_t lastId_ = 0;
};

// A block backed by a memory file, registered; nullptr when the system
// gives no memory file (the caller then maps anonymous memory).
void* MapSharedBlock(size_t bytes) {
  const int fd = memfd_create("glimmer-pixels", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* p = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0)
    p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  BlockRegistry::Get().Add(p, fd, bytes);
  return p;
}

}  // namespace

void* AllocatePixelMemory(size_t bytes) {
  using namespace pixel_memory;
  if (bytes < kMappedBytes) {
    void* p = std::calloc(bytes, 1);
    if (p == nullptr && bytes > 0) throw std::bad_alloc();
    return p;
  }
  if (void* p = MapSharedBlock(bytes)) return p;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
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

std::optional<SharedPixelBlock> FindSharedPixelBlock(const void* base) { return BlockRegistry::Get().Find(base); }

int DuplicatePixelBlockFd(const void* base, uint64_t id) { return BlockRegistry::Get().Duplicate(base, id); }

}  // namespace glimmer
