// Replacing a file so that readers see either the old or the new content:
// a temporary file in the same folder, flushed to disk, renamed over the
// old one. The old content is kept as FILE.bak first.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace glimmer::tool {

// The file's bytes; nullopt when it does not exist. Throws when it exists
// but cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes content to path atomically with the given mode (an existing file
// keeps its own). With backup, an existing file is first copied, also
// atomically, to path + ".bak". Throws std::runtime_error; a failed write
// leaves path as it was and no temporary file behind.
void WriteFileAtomically(const std::string& path, const std::string& content, mode_t mode, bool backup);

}  // namespace glimmer::tool
