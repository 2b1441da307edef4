// Questions about another program's window, by its native id.
#pragma once

#include <cstdint>

namespace glimmer {

// False only when the display can tell that the window does not exist
// (X11); true where it cannot tell.
bool ForeignWindowExists(uint64_t id);

}  // namespace glimmer
