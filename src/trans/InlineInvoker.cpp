#include "trans/InlineInvoker.h"

namespace glimmer {

void InlineInvoker::Invoke(const std::function<void()>& fn) {
  std::lock_guard lock(invokeMutex_);
  fn();
}

void InlineInvoker::Post(std::function<void()> fn) {
  std::lock_guard lock(queueMutex_);
  queue_.push_back(std::move(fn));
}

void InlineInvoker::ProcessPending() {
  std::deque<std::function<void()>> work;
  {
    std::lock_guard lock(queueMutex_);
    work.swap(queue_);
  }
  // Not under invokeMutex_: a handler may start a transition and wait for it.
  for (auto& fn : work) fn();
}

size_t InlineInvoker::PendingCount() const {
  std::lock_guard lock(queueMutex_);
  return queue_.size();
}

}  // namespace glimmer
