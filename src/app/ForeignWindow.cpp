/*
 * Asks the X server for the window's attributes with errors trapped, and answers true where there
 * is no X11 display.
 */
#include "app/ForeignWindow.h"

#include "platform/qt/X11ErrorTrap.h"

namespace glimmer {

bool ForeignWindowExists(uint64_t id) {
#ifdef GLIMMER_HAVE_X11
  if (Display* display = QtX11Display()) {
    X11ErrorTrap trap(display);
    XWindowAttributes attributes;
    Status ok = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
    return ok != 0 && !trap.Failed();
  }
#endif
  (void)id;
  return true;
}

}  // namespace glimmer
