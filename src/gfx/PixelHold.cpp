/*
 * Keeps one process-wide table from a block's base address to whether it has been replaced,
 * guarded by one mutex. An address that is absent counts as free, so a waiter sleeps only while
 * its entry is marked true.
 */
#include "gfx/PixelHold.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>

namespace glimmer {

namespace {

struct Holds {
  std::mutex Mutex;
  std::condition_variable LetGo;
  std::unordered_map<const void*, bool> Replaced;  // held blocks: replaced yet?
};

Holds& TheHolds() {
  static Holds holds;
  return holds;
}

}  // namespace

void HoldPixels(const void* base) {
  if (base == nullptr) return;
  Holds& h = TheHolds();
  std::lock_guard lock(h.Mutex);
  h.Replaced[base] = false;
}

void ReplacedPixels(const void* base) {
  Holds& h = TheHolds();
  std::lock_guard lock(h.Mutex);
  auto it = h.Replaced.find(base);
  // A block that is not held gets no entry, so nobody would wait on it.
  if (it != h.Replaced.end()) it->second = true;
}

void LetGoPixels(const void* base) {
  Holds& h = TheHolds();
  {
    std::lock_guard lock(h.Mutex);
    if (h.Replaced.erase(base) == 0) return;
  }
  // Waiters for different blocks share this condition, so all must wake to recheck their own.
  h.LetGo.notify_all();
}

bool WaitPixelsFree(const void* base, std::chrono::milliseconds timeout) {
  Holds& h = TheHolds();
  std::unique_lock lock(h.Mutex);
  return h.LetGo.wait_for(lock, timeout, [&] {
    auto it = h.Replaced.find(base);
    return it == h.Replaced.end() || !it->second;
  });
}

}  // namespace glimmer
