// Shell: opens web addresses from the package with the desktop's handler.
#pragma once

#include <string>
#include <string_view>

namespace glimmer {

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens the address when IsOpenableAddress allows it; otherwise ignores it.
  virtual void OpenUrl(const std::string& address) = 0;
};

// Only http, https and mailto addresses are handed to the desktop: a package
// must not be able to start programs or open local files through the shell.
bool IsOpenableAddress(std::string_view address);

}  // namespace glimmer
