// Xlib access for the Qt parts: the xcb platform's display, and a scope
// that turns the X errors of its requests into a flag instead of Xlib's
// default handler, which ends the program. Include it after every Qt
// header: Xlib defines macros (Status, Bool) that Qt's headers refuse.
#pragma once

#ifdef GLIMMER_HAVE_X11
#include <X11/Xlib.h>

namespace glimmer {

// The display of the running QGuiApplication on the xcb platform; null on
// any other platform or without an application.
Display* QtX11Display();

// Requests made while a trap lives report their errors through Failed().
// Traps do not nest; the main thread only.
class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits for the server's answers to the requests so far; true when one
  // of them failed.
  bool Failed();

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*);
};

}  // namespace glimmer
#endif
