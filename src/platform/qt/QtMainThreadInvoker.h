// MainThreadInvoker on the Qt event loop: Invoke is a blocking queued call
// to the GUI thread (inline when already there), Post a queued one.
#pragma once

#include "platform/MainThreadInvoker.h"

namespace glimmer {

class QtMainThreadInvoker final : public MainThreadInvoker {
 public:
  void Invoke(const std::function<void()>& fn) override;
  void Post(std::function<void()> fn) override;
  // Runs pending events; does nothing off the GUI thread.
  void ProcessPending() override;
};

}  // namespace glimmer
