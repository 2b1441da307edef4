/*
 * Lists the regular files of a folder, or of its tree, without letting links lead out of it. One
 * Walk object serves one call: it keeps the canonical root, visits sorted entries, compares each
 * real path with that root, and collects files and findings on the way. Folders already visited
 * are remembered by real path, while files are returned under the path by which they were found.
 */
#include "FolderWalk.h"

#include <algorithm>
#include <set>

#include "PackageJson.h"

namespace glimmer::tool {
namespace {
namespace fs = std::filesystem;

bool Inside(const fs::path& real, const fs::path& root) {
  // The comparison goes by path element, not by character: /a/bc is not inside /a/b. The root
  // itself counts as inside.
  auto [r, p] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  return r == root.end();
}

bool Hidden(const fs::path& p) {
  const std::string name = p.filename().string();
  return !name.empty() && name[0] == '.';
}

class Walk {
 public:
  Walk(const fs::path& root, bool recursive, std::vector<Finding>& findings)
      : root_(fs::canonical(root)), recursive_(recursive), findings_(findings) {}

  std::vector<fs::path> Run(const fs::path& top) {
    // The root counts as visited from the start, so a link back to it is not walked again.
    visited_.insert(root_);
    Folder(top);
    std::sort(files_.begin(), files_.end());
    return std::move(files_);
  }

 private:
  void Skip(const fs::path& p, const char* why) { findings_.push_back({EscapeForTerminal(p.string()), why}); }

  void Folder(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
      Skip(dir, "cannot be read; skipped");
      return;
    }
    // Sorted, so that a folder reached through two names is walked under the first.
    std::vector<fs::directory_entry> entries(begin(it), end(it));
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
      std::error_code e;
      const bool isFile = entry.is_regular_file(e);
      const bool isDir = !isFile && recursive_ && entry.is_directory(e);
      if (!isFile && !isDir) continue;
      // Tested before the link check, so a hidden folder is left out without a finding. Hidden
      // files are still taken.
      if (isDir && Hidden(entry.path())) continue;
      // A link in a folder from elsewhere must not pull in the user's files.
      const fs::path real = fs::canonical(entry.path(), e);
      // A path that cannot be resolved counts as not confined.
      const bool confined = !e && (recursive_ ? Inside(real, root_) : real.parent_path() == root_);
      if (!confined) {
        Skip(entry.path(), "leads outside the folder; skipped");
        continue;
      }
      if (isFile) {
        files_.push_back(entry.path());
      } else if (visited_.insert(real).second) {  // links inside may form loops
        Folder(entry.path());
      }
    }
  }

  fs::path root_;
  bool recursive_;
  std::vector<Finding>& findings_;
  std::set<fs::path> visited_;
  std::vector<fs::path> files_;
};

}  // namespace

std::vector<fs::path> FolderFiles(const fs::path& folder, bool recursive, std::vector<Finding>& findings) {
  return Walk(folder, recursive, findings).Run(folder);
}

}  // namespace glimmer::tool
