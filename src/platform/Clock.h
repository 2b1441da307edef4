// Clock: the millisecond tick counter and the sleep that frame pacing and
// timers use. Injected so that tests can run on a virtual clock.
#pragma once

#include <atomic>
#include <cstdint>

namespace glimmer {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary origin; wraps like a 32-bit counter.
  virtual uint32_t TickCount() = 0;
  virtual void Sleep(uint32_t ms) = 0;
};

// The system's monotonic clock.
class SystemClock final : public Clock {
 public:
  uint32_t TickCount() override;
  void Sleep(uint32_t ms) override;
};

// A virtual clock for tests: time moves only when Sleep or Advance is called.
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
