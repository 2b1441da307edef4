/*
 * Keeps a list of hot keys by id and, on an X11 display, grabs each key on the root window.
 * RegisterHotKey stores the outcome of the grab with the entry; UnregisterHotKey reads it to
 * decide whether there is a grab to release, and the destructor unregisters whatever is left.
 */
#include <QGuiApplication>

#include "platform/qt/QtPlatform.h"
#include "platform/qt/X11ErrorTrap.h"

#ifdef GLIMMER_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

namespace glimmer {

#ifdef GLIMMER_HAVE_X11
namespace {

unsigned X11Modifiers(unsigned modifiers) {
  unsigned m = 0;
  if (modifiers & kModAlt) m |= Mod1Mask;
  if (modifiers & kModControl) m |= ControlMask;
  if (modifiers & kModShift) m |= ShiftMask;
  return m;
}

// Print is the one key with a mapping; for another, GrabKey returns false before it asks the
// server for anything.
KeySym X11KeySym(int virtualKey) { return virtualKey == kVkSnapshot ? XK_Print : NoSymbol; }

// Grabs (or releases) the key with every combination of Caps Lock and Num
// Lock, which X11 counts as modifiers. A key already grabbed by another
// client is a failure, not a fatal X error.
bool GrabKey(Display* display, unsigned modifiers, int virtualKey, bool grab) {
  KeySym sym = X11KeySym(virtualKey);
  if (sym == NoSymbol) return false;
  KeyCode code = XKeysymToKeycode(display, sym);
  if (code == 0) return false;
  Window root = DefaultRootWindow(display);
  X11ErrorTrap trap(display);
  for (unsigned extra : {0u, static_cast<unsigned>(LockMask), static_cast<unsigned>(Mod2Mask),
                         static_cast<unsigned>(LockMask | Mod2Mask)}) {
    // Alt with Print gives Mod1Mask, 8, so the four passes use 8, 10 (Caps Lock), 24 (Num Lock)
    // and 26 (both).
    unsigned m = X11Modifiers(modifiers) | extra;
    if (grab) {
      XGrabKey(display, code, m, root, True, GrabModeAsync, GrabModeAsync);
    } else {
      XUngrabKey(display, code, m, root);
    }
  }
  return !trap.Failed();
}

}  // namespace
#endif

bool QtHotKeys::RegisterHotKey(int id, unsigned modifiers, int virtualKey) {
  for (const Grab& g : grabs_)
    if (g.Id == id) return false;
  bool grabbed = false;
#ifdef GLIMMER_HAVE_X11
  if (Display* display = QtX11Display()) grabbed = GrabKey(display, modifiers, virtualKey, true);
#endif
  // Kept even when the grab failed or there is no X11 display: false from this method means just
  // that the id is taken.
  grabs_.push_back({id, modifiers, virtualKey, grabbed});
  return true;
}

bool QtHotKeys::UnregisterHotKey(int id) {
  for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
    if (it->Id != id) continue;
#ifdef GLIMMER_HAVE_X11
    if (it->Grabbed)
      if (Display* display = QtX11Display()) GrabKey(display, it->Modifiers, it->VirtualKey, false);
#endif
    grabs_.erase(it);
    return true;
  }
  return false;
}

QtHotKeys::~QtHotKeys() {
  while (!grabs_.empty()) UnregisterHotKey(grabs_.front().Id);
}

}  // namespace glimmer
