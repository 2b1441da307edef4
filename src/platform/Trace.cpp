/*
 * Keeps one process-wide hook that Trace calls with each text and SetTraceHook swaps for another.
 */
#include "platform/Trace.h"

#include <utility>

namespace glimmer {
namespace {
TraceHook& Hook() {
  static TraceHook hook;
  return hook;
}
}  // namespace

void Trace(std::string_view text) {
  if (const auto& hook = Hook()) hook(text);
}

TraceHook SetTraceHook(TraceHook hook) { return std::exchange(Hook(), std::move(hook)); }

}  // namespace glimmer
