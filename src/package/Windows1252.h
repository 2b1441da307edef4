// Conversions between the package's text encoding (the ANSI code page,
// Windows-1252) and UTF-8, for display and for building packages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glimmer {

// Every byte converts; the five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value,
// as the system's own conversion does.
std::string Windows1252ToUtf8(std::string_view text);

// nullopt when text is not valid UTF-8 or holds a character that
// Windows-1252 cannot represent.
std::optional<std::string> Utf8ToWindows1252(std::string_view text);

}  // namespace glimmer
