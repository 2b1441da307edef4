// MemoryByteSource: a package read from bytes in memory, for the tests and
// the package fuzz target.
#pragma once

#include <cstdint>
#include <span>

#include "package/ByteSource.h"

namespace glimmer {

class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  bool ReadAt(int64_t pos, std::span<uint8_t> dst) override;

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace glimmer
