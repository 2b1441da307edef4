// Timer: a main-thread interval timer with the semantics of a form's timer
// component: a tick handler, an interval in ms, and Enabled; changing the
// interval of an enabled timer restarts its count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace glimmer {

class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetInterval(uint32_t ms) = 0;
  virtual uint32_t Interval() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetOnTimer(std::function<void()> handler) = 0;
};

class TimerFactory {
 public:
  virtual ~TimerFactory() = default;
  virtual std::unique_ptr<Timer> CreateTimer() = 0;
};

}  // namespace glimmer
