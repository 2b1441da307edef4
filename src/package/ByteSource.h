// ByteSource: random-access reads from a saver file (or, in the tests, from
// memory), with the size known up front so that every position and length
// can be checked before anything is allocated or read.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace glimmer {

// The saver's own file could not be opened (reaches the caller as an
// input/output error, unlike a broken package).
class PackageOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int64_t Size() const = 0;
  // Reads exactly dst.size() bytes at pos; false when the range is not
  // entirely inside the source or the read fails.
  virtual bool ReadAt(int64_t pos, std::span<uint8_t> dst) = 0;

  bool Contains(int64_t pos, int64_t length) const {
    return pos >= 0 && length >= 0 && pos <= Size() && length <= Size() - pos;
  }
};

// Read-only file; the size is measured when it is opened.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(const std::string& path);  // throws PackageOpenError
  ~FileByteSource() override;
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  int64_t Size() const override { return size_; }
  bool ReadAt(int64_t pos, std::span<uint8_t> dst) override;

 private:
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace glimmer
