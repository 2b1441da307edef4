/*
 * Gives the process one private folder for extracted files and clears away those that dead
 * processes left. The first TempFolder call sweeps the base folder, then makes a folder with
 * mkdtemp; later calls return the same path until RemoveTempFolder forgets it. The pid in the name
 * links both halves: Create writes it, TempFolderOwner parses it back, and the sweep asks whether
 * that process still exists.
 */
#include "package/TempFolder.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

namespace glimmer {
namespace {

constexpr std::string_view kFolderPrefix = "glimmerbox-";

std::string TempBase() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

// A process that has exited but not been reaped yet (a zombie) is gone too.
bool ProcessIsGone(pid_t pid) {
  // Only ESRCH proves the process gone; EPERM means it runs under another user, so it counts as
  // alive.
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The command name before the state letter may itself contain ')', so the last one is sought: in
  // "12 (a) b) Z" the state is two places after it.
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

// Removed at exit by the process that made it only, so that a forked child
// leaves it alone.
class TempDir {
 public:
  ~TempDir() { Remove(); }

  std::string Path() {
    std::lock_guard lock(mutex_);
    if (path_.empty()) Create();
    return path_;
  }

  void Remove() {
    std::lock_guard lock(mutex_);
    if (!path_.empty() && owner_ == ::getpid()) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }
    path_.clear();
  }

 private:
  // Runs with mutex_ already held by Path, so it must not call Path or Remove: the mutex is not
  // recursive.
  void Create() {
    const std::string base = TempBase();
    if (!collected_) {
      RemoveStaleTempFolders(base);
      collected_ = true;
    }
    std::string pattern = base + "/" + std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "cannot create a temporary folder in " + base);
    }
    ::chmod(pattern.c_str(), 0700);
    path_ = pattern + "/";
    owner_ = ::getpid();
  }

  std::mutex mutex_;
  std::string path_;
  pid_t owner_ = 0;
  bool collected_ = false;
};

TempDir& TheTempDir() {
  static TempDir dir;
  return dir;
}

}  // namespace

std::string TempFolder() { return TheTempDir().Path(); }

void RemoveTempFolder() { TheTempDir().Remove(); }

pid_t TempFolderOwner(std::string_view name) {
  if (!name.starts_with(kFolderPrefix)) return 0;
  name.remove_prefix(kFolderPrefix.size());
  const size_t dash = name.find('-');
  // "glimmerbox-412-a1B2c3" leaves "412-a1B2c3": dash is 3, and 10 - 3 - 1 gives the required 6.
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6) return 0;
  int pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
  if (ec != std::errc() || end != name.data() + dash || pid <= 0) return 0;
  return static_cast<pid_t>(pid);
}

int RemoveStaleTempFolders(const std::string& base) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(base.c_str()), ::closedir);
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const pid_t pid = TempFolderOwner(entry->d_name);
    if (pid == 0 || pid == ::getpid()) continue;
    const std::string path = base + "/" + entry->d_name;
    struct stat st {};
    // lstat describes a link itself, so a link to a folder fails S_ISDIR and is skipped.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (!ProcessIsGone(pid)) continue;
    // remove_all removes links inside without following them.
    std::error_code ec;
    if (std::filesystem::remove_all(path, ec) > 0 && !ec) ++removed;
  }
  return removed;
}

}  // namespace glimmer

namespace glimmer {

TempFile::~TempFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace glimmer
