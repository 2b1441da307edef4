// The frame presenter of a widget's own native window on Qt's xcb platform.
#pragma once

#include <memory>

#include "platform/FramePresenter.h"

class QWidget;

namespace glimmer {

// Gives widget a native window and a presenter for it (MIT-SHM on X11,
// wl_shm on Wayland); nullptr on other platforms and where the display
// cannot take frames from shared memory. On X11 frames shown this way pass
// Qt's backing store by, so widget is repainted whenever its window is
// exposed instead of showing what Qt last painted. The presenter goes before
// widget does.
std::unique_ptr<FramePresenter> CreateWidgetPresenter(QWidget& widget);

}  // namespace glimmer
