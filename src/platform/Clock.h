// Clock: the millisecond tick counter and the sleep that frame pacing and
// timers use. Injected so that tests can run on a virtual clock.
#pragma once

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

}  // namespace glimmer
