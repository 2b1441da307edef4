/*
 * Run publishes one job under mutex_, raises generation_ and wakes the pool; the workers in Serve
 * draw the bands of their own index while the caller draws band 0. Drawing happens with the mutex
 * released, and pending_ counts the workers still busy. Run leaves only when that count is zero,
 * so the band function behind band_ outlives its use by the workers.
 */
#include "gfx/RowBands.h"

#include <algorithm>

namespace glimmer {

RowBands::RowBands(int threads) {
  for (int i = 1; i < threads; ++i) pool_.emplace_back([this, i] { Serve(i); });
}

RowBands::~RowBands() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : pool_) t.join();
}

std::pair<int, int> RowBands::Band(int top, int bottom, int k, int count) {
  // A band's end is the same expression as the next one's start, so there is no gap or overlap: 10
  // rows in 4 bands are cut at 0, 2, 5, 7 and 10.
  const int64_t rows = std::max(bottom - top, 0);
  return {top + static_cast<int>(rows * k / count), top + static_cast<int>(rows * (k + 1) / count)};
}

int RowBands::ForThisMachine() {
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

void RowBands::Run(int top, int bottom, const std::function<void(int, int)>& band) {
  // No more bands than rows: a thread with nothing to draw is not woken.
  const int count = static_cast<int>(std::clamp<int64_t>(int64_t{bottom} - top, 1, Threads()));
  if (count == 1) {
    band(top, bottom);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    band_ = &band;
    top_ = top;
    bottom_ = bottom;
    bands_ = count;
    pending_ = count - 1;
    error_ = nullptr;
    ++generation_;
  }
  wake_.notify_all();
  std::exception_ptr mine;
  try {
    const auto [t, b] = Band(top, bottom, 0, count);
    band(t, b);
  } catch (...) {
    // Held back until the workers are done, since they still use band.
    mine = std::current_exception();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return pending_ == 0; });
  band_ = nullptr;
  if (mine) std::rethrow_exception(mine);
  if (error_) std::rethrow_exception(error_);
}

void RowBands::Serve(int index) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
    if (quit_) return;
    seen = generation_;
    // Not counted in pending_, so it must not decrement it.
    if (index >= bands_) continue;
    const auto [t, b] = Band(top_, bottom_, index, bands_);
    const std::function<void(int, int)>& band = *band_;
    lock.unlock();
    std::exception_ptr error;
    try {
      band(t, b);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error && !error_) error_ = error;
    if (--pending_ == 0) finished_.notify_one();
  }
}

}  // namespace glimmer
