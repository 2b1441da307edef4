#include "package/PlayerMark.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "package/UniqueFd.h"

namespace glimmer {
namespace {

// The record, bit-inverted at compile time; the key is read through a
// volatile so that the compiler cannot fold the plain record back in.
constexpr std::array<char, kPlayerMarkSize> kInverted = [] {
  std::array<char, kPlayerMarkSize> a{};
  for (size_t i = 0; i < kPlayerMarkSize; ++i) a[i] = static_cast<char>(~kPlayerMarkRecord[i]);
  return a;
}();
volatile unsigned char gKey = 0xFF;

}  // namespace

std::string PlayerMark() {
  std::string mark(kInverted.begin(), kInverted.end());
  const unsigned char key = gKey;
  for (char& c : mark) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
  return mark;
}

bool CarriesPlayerMark(const std::string& path) {
  struct stat st {};
  const UniqueFd fd = OpenRegularFileIfAny(path, st);
  if (fd.Get() < 0) return false;
  const std::string mark = PlayerMark();
  const std::boyer_moore_searcher search(mark.begin(), mark.end());
  // Chunks overlap by the mark's length less one, so a mark across a chunk
  // border is found.
  std::vector<char> buf(1 << 16);
  size_t kept = 0;
  bool first = true;
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buf.data() + kept, buf.size() - kept);
    if (n < 0) return false;
    const size_t have = kept + static_cast<size_t>(n);
    if (first) {
      if (have < 4 || std::string_view(buf.data(), 4) != "\x7f" "ELF") return false;
      first = false;
    }
    if (std::search(buf.begin(), buf.begin() + static_cast<long>(have), search) != buf.begin() + static_cast<long>(have)) {
      return true;
    }
    if (n == 0) return false;
    kept = std::min(have, mark.size() - 1);
    std::copy(buf.begin() + static_cast<long>(have - kept), buf.begin() + static_cast<long>(have), buf.begin());
  }
}

}  // namespace glimmer
