// What install and settings need of a saver file: its package, read with the
// tool's usual messages and exit statuses, and its title as UTF-8.
#pragma once

#include <optional>
#include <string>

#include "package/PackageReader.h"

namespace glimmer::tool {

// The package of file; nullopt after a message on stderr, with status set
// to 1 (cannot open) or 2 (broken package).
std::optional<Package> OpenSaver(const std::string& command, const std::string& file, int& status);

// A Glimmerbox player that ends without a package mark, where the program
// itself ends: a saver that lost its package to strip (as packaging tools
// do), or a bare player.
bool PackageCutOff(const std::string& file);
inline constexpr const char* kPackageCutOff =
    "the package was cut off (stripped?): the file is a Glimmerbox player without a package";

// The package's title, or fallback when it has none.
std::string SaverTitle(const Package& pkg, const std::string& fallback);

}  // namespace glimmer::tool
