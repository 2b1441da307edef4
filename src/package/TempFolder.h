// The private temporary folder of a running player: decoders and the media
// player open extracted items there by name.
//
// Created with mkdtemp under $TMPDIR (/tmp when unset), mode 0700, named
// "glimmerbox-<pid>-XXXXXX" so that a later run can tell whose it was; removed
// when the process exits normally. A folder left by a process that died
// (KILL, QUIT, a crash) is collected by the next run of the same user.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace glimmer {

// The folder, with its trailing '/'. Created on first use, after collecting
// stale folders; throws std::system_error when it cannot be created.
std::string TempFolder();
// Removes the folder and its files now (it is recreated on the next
// TempFolder call). Also runs at normal exit.
void RemoveTempFolder();

// The owning pid in a folder name "glimmerbox-<pid>-XXXXXX"; 0 for any other
// name.
pid_t TempFolderOwner(std::string_view name);
// Removes the folders in base named for a process that no longer runs,
// owned by this user; never follows a symbolic link. Returns how many went.
int RemoveStaleTempFolders(const std::string& base);

}  // namespace glimmer

namespace glimmer {

// An extracted file that is removed when this goes out of scope, on every
// path out of the code that uses it, unless it is kept for a later user.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

}  // namespace glimmer
