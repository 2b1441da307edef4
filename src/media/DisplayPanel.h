// DisplayPanel: the window's movie panel (PanelDisplay) as the movie parts
// see it: a native host placed over the slideshow, hidden while no movie
// plays.
#pragma once

#include "gfx/Geometry.h"

namespace glimmer {

class DisplayPanel {
 public:
  virtual ~DisplayPanel() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual Rect Bounds() const = 0;
  virtual void SetBounds(const Rect& bounds) = 0;
  // The native widget the video picture or the Flash control is placed in.
  virtual void* NativeHost() = 0;
};

// The panel's rectangle for a movie of movieRect's size under a fitting mode.
Rect MoviePanelRect(int fitMode, const Rect& movieRect, int screenW, int screenH, class Random& random);

}  // namespace glimmer
