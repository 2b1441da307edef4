/*
 * Implements the clock and the random generator on the standard library, with a mutex around each
 * draw and reseeding of the shared engine.
 */
#include <chrono>
#include <thread>

#include "platform/Clock.h"
#include "platform/Random.h"

namespace glimmer {

uint32_t SystemClock::TickCount() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SystemClock::Sleep(uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

StdRandom::StdRandom()
    : engine_(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

int StdRandom::Next(int n) {
  // The distribution needs a lower bound no greater than its upper one, which n = 0 would break
  // with 0 and -1.
  if (n <= 0) return 0;
  std::lock_guard lock(mutex_);
  return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}

double StdRandom::NextReal() {
  std::lock_guard lock(mutex_);
  return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
}

void StdRandom::Reseed() {
  if (fixed_) return;
  std::lock_guard lock(mutex_);
  engine_.seed(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

}  // namespace glimmer
