// Shell: opens web addresses from the package with the desktop's handler.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmer {

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens OpenableAddress(address) when there is one; otherwise ignores it.
  virtual void OpenUrl(const std::string& address) = 0;
};

// Only http, https and mailto addresses are handed to the desktop: a package
// must not be able to start programs or open local files through the shell.
bool IsOpenableAddress(std::string_view address);
// The address as it is handed to the desktop: http and https unchanged; a
// mailto address keeps its recipients and only its to, cc, subject and body
// fields (an attach= field would make the mail program send the user's
// files), and loses its fragment. nullopt when it is not opened at all.
std::optional<std::string> OpenableAddress(std::string_view address);

// A mailto address taken apart: the part before '?', the query fields kept
// by OpenableAddress and those it drops (each "key=value" as written).
struct MailtoFields {
  std::string Recipients;
  std::vector<std::string> Kept;
  std::vector<std::string> Dropped;
};
MailtoFields SplitMailtoQuery(std::string_view address);

}  // namespace glimmer
