/*
 * Closes a descriptor once through its single owner, and opens regular files so that a throw after
 * open still releases it.
 */
#include "package/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace glimmer {

UniqueFd::~UniqueFd() { Close(); }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool UniqueFd::Close() {
  const int fd = fd_;
  // Cleared before closing, so a second Close or the destructor cannot close a number the system
  // has since reused.
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}

UniqueFd OpenRegularFile(const std::string& path, struct stat& st) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  if (::fstat(fd.Get(), &st) != 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  // The type comes from the open descriptor, so it describes the file that will be read even if
  // path is replaced.
  if (!S_ISREG(st.st_mode)) throw std::runtime_error("cannot read " + path + ": not a regular file");
  return fd;
}

UniqueFd OpenRegularFileIfAny(const std::string& path, struct stat& st) {
  try {
    return OpenRegularFile(path, st);
  } catch (const std::runtime_error&) {
    return UniqueFd();
  }
}

}  // namespace glimmer
