// The files a folder build takes: the folder's own regular files, or with
// recursion those of its whole tree, confined to the folder.
#pragma once

#include <filesystem>
#include <vector>

#include "BuildChecks.h"

namespace glimmer::tool {

// Regular files of folder in sorted path order (std::filesystem::path
// order, element by element, so a subfolder's files follow one another).
// A file or folder whose real path leaves folder is skipped with a finding,
// whatever link leads there. With recursive, subfolders are walked too:
// hidden ones (name starting with '.') are skipped, a folder reached a
// second time through a link is walked once, and an unreadable one is a
// finding. Without recursive, only files directly in folder count, as
// before.
std::vector<std::filesystem::path> FolderFiles(const std::filesystem::path& folder, bool recursive,
                                               std::vector<Finding>& findings);

}  // namespace glimmer::tool
