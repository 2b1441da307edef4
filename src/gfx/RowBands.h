// Splits a drawing's rows into bands drawn at once on a few threads: the
// caller's own and a small pool that lives as long as this object, so that
// a drawing repeated every frame starts no thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace glimmer {

class RowBands {
 public:
  // threads counts the caller too; 1 (or less) draws every band on the caller.
  explicit RowBands(int threads);
  ~RowBands();
  RowBands(const RowBands&) = delete;
  RowBands& operator=(const RowBands&) = delete;

  int Threads() const { return static_cast<int>(pool_.size()) + 1; }
  // Calls band(top, bottom) for consecutive bands that cover [top, bottom)
  // once, at most one per thread, and returns when all are done. The first
  // exception a band throws is thrown here. One Run at a time.
  void Run(int top, int bottom, const std::function<void(int, int)>& band);

  // Where band k of count lies in [top, bottom): sizes differ by one at most.
  static std::pair<int, int> Band(int top, int bottom, int k, int count);
  // The threads worth using for a drawing on this machine: one per core, at
  // most four.
  static int ForThisMachine();

 private:
  void Serve(int index);

  std::vector<std::thread> pool_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  const std::function<void(int, int)>* band_ = nullptr;
  int top_ = 0, bottom_ = 0, bands_ = 0;
  uint64_t generation_ = 0;
  int pending_ = 0;
  bool quit_ = false;
  std::exception_ptr error_;
};

}  // namespace glimmer
