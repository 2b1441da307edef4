/*
 * Opens a regular file, records its size once and serves reads by absolute offset, so calls share
 * no file position.
 */
#include "package/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glimmer {

FileByteSource::FileByteSource(const std::string& path) {
  // Non-blocking, so that opening a FIFO or a device does not wait for a
  // writer; only a regular file is read.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) throw PackageOpenError("cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  // A throwing constructor never reaches the destructor, so the descriptor is closed here.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw PackageOpenError("cannot read " + path + ": not a regular file");
  }
  if (const int flags = ::fcntl(fd_, F_GETFL); flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  size_ = st.st_size;
}

FileByteSource::~FileByteSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileByteSource::ReadAt(int64_t pos, std::span<uint8_t> dst) {
  if (!Contains(pos, static_cast<int64_t>(dst.size()))) return false;
  size_t done = 0;
  while (done < dst.size()) {
    // pread may return fewer bytes than asked, so each pass continues at pos + done.
    ssize_t n = ::pread(fd_, dst.data() + done, dst.size() - done, static_cast<off_t>(pos + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended early, for instance because it shrank after opening.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace glimmer
