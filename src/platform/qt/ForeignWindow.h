// Questions about another program's window, by its native id: whether it
// still exists and its size. The screen-saver daemons and the display
// settings hand the saver such a window to draw in.
#pragma once

#include <cstdint>
#include <optional>

namespace glimmer {

struct WindowSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The window's current size; nullopt when the display says it does not
// exist (X11). Where the display cannot tell, a window is taken to exist
// and its size is unknown (0 x 0).
std::optional<WindowSize> ForeignWindowSize(uint64_t id);

bool ForeignWindowExists(uint64_t id);

// The display's root window; 0 when the display is not X11.
uint64_t RootWindowId();

}  // namespace glimmer
