// VirtualClock: a clock whose time moves only when Sleep or Advance is
// called, for the tests and for the tool's effect trace, which run a
// transition's frame pacing without waiting. Kept out of Clock.h so that the
// player, which never uses it, does not carry it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Clock.h"

namespace glimmer {

// Safe to share between the test thread and a worker.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint32_t start = 0) : now_(start) {}
  uint32_t TickCount() override { return now_.load(); }
  // Sleep(0) still moves time by 1 ms so that a polling loop always ends.
  void Sleep(uint32_t ms) override { now_.fetch_add(ms == 0 ? 1 : ms); }
  void Advance(uint32_t ms) { now_.fetch_add(ms); }

 private:
  std::atomic<uint32_t> now_;
};

}  // namespace glimmer
