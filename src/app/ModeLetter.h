// ModeLetter: the saver mode named by the first command-line argument.
// Upper-cased, its first character (the '/' or '-') dropped, only the next
// character kept: "/s", "-S" -> "S"; "/c:1234" -> "C"; "" or "s" -> "".
// "S" saver, "P" preview, "A" password change, anything else configuration.
#pragma once

#include <string>
#include <string_view>

namespace glimmer {

inline std::string ModeLetter(std::string_view firstArgument) {
  if (firstArgument.size() < 2) return {};
  char c = firstArgument[1];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');  // ASCII only, whatever the locale
  return std::string(1, c);
}

}  // namespace glimmer
