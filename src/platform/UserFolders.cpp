/*
 * Finds the user's base folder from the environment or the password database, then checks who
 * controls it. UserBaseFolder asks HomeFolder only when its own variable holds no absolute path.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace glimmer {

std::optional<std::string> HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it knows no limit, hence the fallback size.
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry is not an error: the call returns 0 and leaves found null. The entry's strings
  // lie in buffer, so the path is copied out.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

std::string UserBaseFolder(const char* variable, const char* homeRelative) {
  std::filesystem::path base;
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') {
    base = value;
  } else {
    const std::optional<std::string> home = HomeFolder();
    if (!home) throw std::runtime_error("no home folder: HOME is unset and the user has no password entry");
    base = std::filesystem::path(*home) / homeRelative;
  }
  // The first folder that exists decides who could have placed what we are
  // about to use or create below it.
  for (std::filesystem::path p = base;; p = p.parent_path()) {
    struct stat st {};
    // If "/home/u/.config" is missing, "/home/u" is checked instead and ends the walk.
    if (::stat(p.c_str(), &st) == 0) {
      if ((st.st_mode & S_IWOTH) != 0) {
        throw std::runtime_error("refusing " + base.string() + ": " + p.string() + " is writable by every user");
      }
      if (st.st_uid != ::getuid() && st.st_uid != 0) {
        throw std::runtime_error("refusing " + base.string() + ": " + p.string() + " belongs to another user");
      }
      break;
    }
    // The root is its own parent, which stops the loop there.
    if (p == p.parent_path()) break;
  }
  return base.string();
}

}  // namespace glimmer
