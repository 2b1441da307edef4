// The player's mark in plain form (see package/PlayerMark.h); main() reads
// it once so that the linker keeps this object in the program.
#include "app/PlayerMark.h"

#include <array>

#include "package/PlayerMark.h"

namespace glimmer {
namespace {

[[gnu::used]] constexpr std::array<char, sizeof kPlayerMarkRecord> kRecord = std::to_array(kPlayerMarkRecord);

}  // namespace

const char* PlayerMarkInBinary() { return kRecord.data(); }

}  // namespace glimmer
