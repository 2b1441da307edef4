// MainThreadInvoker: runs work on the main thread for a worker. Invoke blocks
// the caller until fn has run (inline when called on the main thread); Post
// queues fn and returns; ProcessPending runs what is queued (the "process
// messages" of a wait loop).
#pragma once

#include <functional>

namespace glimmer {

class MainThreadInvoker {
 public:
  virtual ~MainThreadInvoker() = default;
  virtual void Invoke(const std::function<void()>& fn) = 0;
  virtual void Post(std::function<void()> fn) = 0;
  virtual void ProcessPending() = 0;
};

}  // namespace glimmer
