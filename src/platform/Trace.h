// Trace: the hook that receives progress texts of the package reader, item
// extraction, the loaders and the Flash host. By default it discards them;
// tests install a recorder to check the texts. It sits below every folder that
// traces, so none of them reaches into another only for this.
#pragma once

#include <functional>
#include <string_view>

namespace glimmer {

void Trace(std::string_view text);

using TraceHook = std::function<void(std::string_view)>;
// Installs a hook (an empty one restores discarding) and returns the previous
// one. Not synchronised: install it before other threads trace.
TraceHook SetTraceHook(TraceHook hook);

}  // namespace glimmer
