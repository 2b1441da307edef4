// A MainThreadInvoker without an event loop, for tests, tools and benchmarks:
// Invoke runs the work at once on the calling thread (serialised by a mutex,
// so the "main thread" work never overlaps); Post queues it until
// ProcessPending.
#pragma once

#include <deque>
#include <mutex>

#include "platform/MainThreadInvoker.h"

namespace glimmer {

class InlineInvoker : public MainThreadInvoker {
 public:
  void Invoke(const std::function<void()>& fn) override;
  void Post(std::function<void()> fn) override;
  void ProcessPending() override;
  size_t PendingCount() const;

 private:
  std::recursive_mutex invokeMutex_;
  mutable std::mutex queueMutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace glimmer
