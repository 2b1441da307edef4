/*
 * Reads whole files and replaces files through a temporary one. WriteFileAtomically takes over an
 * existing file's mode, has Replace store the backup if one is wanted, and only then the new
 * content. A failed backup therefore throws before path is touched.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace glimmer::tool {

namespace {

std::runtime_error Failure(const std::string& what, const std::string& path) {
  return std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(errno));
}

void Replace(const std::string& path, const std::string& content, mode_t mode) {
  // The temporary file lies beside path because rename cannot cross filesystems.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw Failure("create a temporary file beside", path);
  bool ok = ::fchmod(fd, mode) == 0;
  // write may take fewer bytes than asked, so done marks where the next call goes on; EINTR only
  // repeats the call.
  for (size_t done = 0; ok && done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // Synced before the rename, so that after a crash the name does not lead to unwritten data.
  ok = ok && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    if (ok) errno = savedErrno;
    const std::runtime_error error = Failure("write", path);
    ::unlink(temp.c_str());
    throw error;
  }
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
  struct stat st {};
  // Only ENOENT gives nullopt; after other stat errors the open below decides.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("read", path);
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw Failure("read", path);
  return s.str();
}

void WriteFileAtomically(const std::string& path, const std::string& content, mode_t mode, bool backup) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    if (backup) {
      const std::optional<std::string> old = ReadWholeFile(path);
      if (old) Replace(path + ".bak", *old, mode);
    }
  }
  Replace(path, content, mode);
}

}  // namespace glimmer::tool
