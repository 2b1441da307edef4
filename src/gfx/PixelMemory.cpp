#include "gfx/PixelMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace glimmer {

namespace {

struct MappedBlock {
  uint64_t Id = 0;
  size_t Bytes = 0;
  int Fd = -1;           // the memory file behind the block, if any
  bool Shared = false;   // its file has been handed out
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
  if (ok) ok = mmap(base, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, 0) != MAP_FAILED;
  if (!ok) {
    close(fd);
    return -1;
  }
  return fd;
}

// A fresh block whose page tables are filled in one system call: its first
// writes then take no page fault each. It lives in a memory file from the
// start, so that showing it later costs nothing: moving a block's pixels into
// a file then (a copy through the file's pages, and a fault per page at the
// next write under a hypervisor) made a 3840 x 2160 frame's first showing
// take 130 ms. An anonymous mapping (Fd -1) where the system gives no file;
// Base null when refused.
struct FreshBlock {
  void* Base = nullptr;
  int Fd = -1;
};

FreshBlock MapFresh(size_t bytes) {
  const int fd = memfd_create("glimmer-pixels", MFD_CLOEXEC);
  if (fd >= 0) {
    void* p = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                  ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                  : MAP_FAILED;
    if (p != MAP_FAILED) {
      // Pages of a shared mapping come in read-only otherwise, and each first
      // write faults. Refused by older kernels: the pages then fault in as
      // they are written.
      static_cast<void>(madvise(p, bytes, MADV_POPULATE_WRITE));
      return {p, fd};
    }
    close(fd);
  }
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return {p == MAP_FAILED ? nullptr : p, -1};
}

void Unmap(void* base, size_t bytes, int fd) {
  munmap(base, bytes);
  if (fd >= 0) close(fd);
}

// A freed block kept for reuse, with its memory file; Zero while nothing has
// written it.
struct KeptBlock {
  void* Base = nullptr;
  size_t Bytes = 0;
  bool Zero = false;
  int Fd = -1;
};

// The live mapped blocks by base address, and the freed ones kept. Never
// destroyed: bitmaps with static lifetime free their blocks after main.
class BlockRegistry {
 public:
  static BlockRegistry& Get() {
    static BlockRegistry* registry = new BlockRegistry;
    return *registry;
  }

  BlockRegistry() {
    // Never grows afterwards, so that keeping a block cannot throw.
    kept_.reserve(pixel_memory::kKeptBytes / pixel_memory::kMappedBytes);
  }

  // The newest kept block of exactly bytes, taken out; Base null for none.
  KeptBlock TakeKept(size_t bytes) {
    std::lock_guard lock(mutex_);
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
      if (it->Bytes != bytes) continue;
      const KeptBlock block = *it;
      kept_.erase(std::next(it).base());
      keptBytes_ -= bytes;
      return block;
    }
    return {};
  }
  // Keeps block, making room by unmapping the oldest kept blocks when
  // evict allows it; false when it does not fit (the caller unmaps it).
  bool Keep(const KeptBlock& block, bool evict) noexcept {
    if (block.Bytes > pixel_memory::kKeptBytes) return false;
    for (;;) {
      KeptBlock oldest;
      {
        std::lock_guard lock(mutex_);
        if (keptBytes_ + block.Bytes <= pixel_memory::kKeptBytes) {
          kept_.push_back(block);
          keptBytes_ += block.Bytes;
          return true;
        }
        if (!evict || kept_.empty()) return false;
        oldest = kept_.front();
        kept_.erase(kept_.begin());
        keptBytes_ -= oldest.Bytes;
      }
      Unmap(oldest.Base, oldest.Bytes, oldest.Fd);  // outside the lock: it takes a while
    }
  }
  size_t KeptBytes() {
    std::lock_guard lock(mutex_);
    return keptBytes_;
  }

  void Add(void* base, size_t bytes, int fd) {
    std::lock_guard lock(mutex_);
    MappedBlock& block = blocks_[base];
    block = MappedBlock{};
    block.Id = ++lastId_;
    block.Bytes = bytes;
    block.Fd = fd;
  }
  // The block as it was registered (the caller closes its memory file); Id 0
  // for none.
  MappedBlock Remove(void* base) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(base);
    if (it == blocks_.end()) return {};
    const MappedBlock block = it->second;
    blocks_.erase(it);
    return block;
  }
  std::optional<SharedPixelBlock> Find(const void* base) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(base);
    if (it == blocks_.end() || !it->second.Shared) return std::nullopt;
    return SharedPixelBlock{it->second.Id, it->second.Bytes};
  }
  std::optional<SharedPixelBlock> Share(const void* base) {
    MappedBlock block;
    {
      std::lock_guard lock(mutex_);
      auto it = blocks_.find(base);
      if (it == blocks_.end() || it->second.Refused) return std::nullopt;
      if (it->second.Fd >= 0) it->second.Shared = true;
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
    it->second.Shared = fd >= 0;
    it->second.Refused = fd < 0;
    if (fd < 0) return std::nullopt;
    return SharedPixelBlock{block.Id, block.Bytes};
  }
  int Duplicate(const void* base, uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(base);
    if (it == blocks_.end() || it->second.Id != id || !it->second.Shared) return -1;
    return fcntl(it->second.Fd, F_DUPFD_CLOEXEC, 0);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const void*, MappedBlock> blocks_;
  uint64_t lastId_ = 0;
  std::vector<KeptBlock> kept_;  // oldest first
  size_t keptBytes_ = 0;
};

}  // namespace

void* AllocatePixelMemory(size_t bytes) {
  using namespace pixel_memory;
  if (bytes < kMappedBytes) {
    void* p = std::calloc(bytes, 1);
    if (p == nullptr && bytes > 0) throw std::bad_alloc();
    return p;
  }
  BlockRegistry& registry = BlockRegistry::Get();
  KeptBlock block = registry.TakeKept(bytes);
  if (block.Base == nullptr) {
    const FreshBlock fresh = MapFresh(bytes);
    if (fresh.Base == nullptr) throw std::bad_alloc();
    block = KeptBlock{fresh.Base, bytes, true, fresh.Fd};
  } else if (!block.Zero) {
    std::memset(block.Base, 0, bytes);
  }
  registry.Add(block.Base, bytes, block.Fd);
  return block.Base;
}

void FreePixelMemory(void* p, size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes < pixel_memory::kMappedBytes) {
    std::free(p);
    return;
  }
  // Out of the registry before the address can be mapped again.
  BlockRegistry& registry = BlockRegistry::Get();
  const MappedBlock block = registry.Remove(p);
  // A shared block may still be read by another process through its file.
  if (!block.Shared && registry.Keep(KeptBlock{p, bytes, false, block.Fd}, true)) return;
  Unmap(p, bytes, block.Fd);
}

int PrefaultPixelMemory(size_t bytes, int count, const std::atomic<bool>* stop) {
  if (bytes < pixel_memory::kMappedBytes) return 0;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  constexpr size_t kStopCheckBytes = size_t{1} << 20;
  const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
  int kept = 0;
  for (; kept < count && !stopped(); ++kept) {
    const FreshBlock fresh = MapFresh(bytes);
    if (fresh.Base == nullptr) break;
    // Filled page tables are not enough: under a hypervisor the first write
    // of each page still traps. A zero written keeps the block zero.
    volatile char* bytesOf = static_cast<volatile char*>(fresh.Base);
    bool givenUp = false;
    for (size_t at = 0; at < bytes && !givenUp; at += page) {
      bytesOf[at] = 0;
      givenUp = at % kStopCheckBytes == 0 && stopped();
    }
    if (givenUp || !BlockRegistry::Get().Keep(KeptBlock{fresh.Base, bytes, true, fresh.Fd}, false)) {
      Unmap(fresh.Base, bytes, fresh.Fd);
      break;
    }
  }
  return kept;
}

void WarmPixelMemory(const void* base, size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const volatile char* bytesOf = static_cast<const volatile char*>(base);
  for (size_t at = 0; at < bytes; at += page) static_cast<void>(bytesOf[at]);
}

size_t KeptPixelBytes() { return BlockRegistry::Get().KeptBytes(); }

std::optional<SharedPixelBlock> SharePixelBlock(const void* base) { return BlockRegistry::Get().Share(base); }

std::optional<SharedPixelBlock> FindSharedPixelBlock(const void* base) { return BlockRegistry::Get().Find(base); }

int DuplicatePixelBlockFd(const void* base, uint64_t id) { return BlockRegistry::Get().Duplicate(base, id); }

}  // namespace glimmer
