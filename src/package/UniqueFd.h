// An owned file descriptor, and the one way the package code opens a file
// that must be regular (never blocking on a FIFO or device).
#pragma once

#include <sys/stat.h>

#include <string>

namespace glimmer {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  // Closes now; false with errno set when close fails.
  bool Close();

 private:
  int fd_;
};

// Opens path read-only (O_NONBLOCK, so a FIFO does not block) and fills st;
// throws std::runtime_error with the system's reason, or "not a regular
// file".
UniqueFd OpenRegularFile(const std::string& path, struct stat& st);
// The same, giving an empty UniqueFd (Get() < 0) instead of throwing.
UniqueFd OpenRegularFileIfAny(const std::string& path, struct stat& st);

}  // namespace glimmer
