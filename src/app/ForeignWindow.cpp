#include "app/ForeignWindow.h"

#include <QGuiApplication>

#ifdef GLIMMER_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace glimmer {

#ifdef GLIMMER_HAVE_X11
namespace {

Display* X11Display() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || QGuiApplication::platformName() != "xcb") return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->display() : nullptr;
}

bool queryFailed = false;
int NoteQueryError(Display*, XErrorEvent*) {
  queryFailed = true;
  return 0;
}

}  // namespace
#endif

bool ForeignWindowExists(uint64_t id) {
#ifdef GLIMMER_HAVE_X11
  if (Display* display = X11Display()) {
    XSync(display, False);
    queryFailed = false;
    auto previous = XSetErrorHandler(NoteQueryError);
    XWindowAttributes attributes;
    Status ok = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    return ok != 0 && !queryFailed;
  }
#endif
  (void)id;
  return true;
}

}  // namespace glimmer
