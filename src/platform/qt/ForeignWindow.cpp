// Qt's headers refuse to come after Xlib's macros.
#include <QGuiApplication>

#include "platform/qt/ForeignWindow.h"
#include "platform/qt/X11ErrorTrap.h"

namespace glimmer {

std::optional<WindowSize> ForeignWindowSize(uint64_t id) {
#ifdef GLIMMER_HAVE_X11
  if (Display* display = QtX11Display()) {
    if (id == 0) return std::nullopt;
    // Asking about a window that is gone raises an X error, which Xlib's default handler answers
    // by ending the process, so the trap must stand before the request.
    X11ErrorTrap trap(display);
    XWindowAttributes attributes;
    const Status ok = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
    if (ok == 0 || trap.Failed()) return std::nullopt;
    return WindowSize{attributes.width, attributes.height};
  }
#endif
  (void)id;
  // An engaged 0 x 0, not nullopt: without an X11 display ForeignWindowExists says true for every
  // id, even 0.
  return WindowSize{};
}

bool ForeignWindowExists(uint64_t id) { return ForeignWindowSize(id).has_value(); }

uint64_t RootWindowId() {
#ifdef GLIMMER_HAVE_X11
  if (Display* display = QtX11Display()) return static_cast<uint64_t>(DefaultRootWindow(display));
#endif
  return 0;
}

}  // namespace glimmer
