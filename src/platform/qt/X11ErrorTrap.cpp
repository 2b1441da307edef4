// Qt's headers refuse to come after Xlib's macros.
#include <QGuiApplication>

#include "platform/qt/X11ErrorTrap.h"

#ifdef GLIMMER_HAVE_X11

namespace glimmer {

namespace {

bool trappedError = false;

int NoteError(Display*, XErrorEvent*) {
  trappedError = true;
  return 0;
}

}  // namespace

Display* QtX11Display() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || QGuiApplication::platformName() != "xcb") return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->display() : nullptr;
}

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display) {
  // Errors of earlier requests belong to the handler in place before.
  XSync(display_, False);
  trappedError = false;
  previous_ = XSetErrorHandler(NoteError);
}

X11ErrorTrap::~X11ErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
}

bool X11ErrorTrap::Failed() {
  XSync(display_, False);
  return trappedError;
}

}  // namespace glimmer
#endif
