// The player's mark, kept in the program's binary for the tool's stub check.
#pragma once

namespace glimmer {

const char* PlayerMarkInBinary();

}  // namespace glimmer
