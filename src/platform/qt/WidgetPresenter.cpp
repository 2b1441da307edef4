#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/qt/WaylandFramePresenter.h"
#include "platform/qt/WidgetPresenter.h"
#include "platform/qt/XcbFramePresenter.h"

namespace glimmer {

namespace {

// Qt answers an expose from its backing store, which has not seen the frames
// shown past it: the widget paints the exposed window afresh instead. A
// widget that paints on screen gets its paint from Qt on an expose already.
class RepaintOnExpose final : public QObject {
 public:
  explicit RepaintOnExpose(QWidget& widget) : widget_(&widget) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Expose && widget_ && !widget_->testAttribute(Qt::WA_PaintOnScreen)) widget_->update();
    return false;
  }

 private:
  QPointer<QWidget> widget_;
};

class WidgetPresenter final : public FramePresenter {
 public:
  WidgetPresenter(QWidget& widget, std::unique_ptr<XcbFramePresenter> presenter)
      : presenter_(std::move(presenter)), window_(widget.windowHandle()), filter_(widget) {
    if (window_) window_->installEventFilter(&filter_);
  }
  ~WidgetPresenter() override {
    if (window_) window_->removeEventFilter(&filter_);
  }
  bool Present(const Bitmap32& frame, const Rect& area, std::function<void()> read) override {
    return presenter_->Present(frame, area, std::move(read));
  }

 private:
  std::unique_ptr<XcbFramePresenter> presenter_;
  QPointer<QWindow> window_;
  RepaintOnExpose filter_;
};

}  // namespace

}  // namespace glimmer

// Xlib's macros (Expose, Status) clash with Qt's names above.
#include "platform/qt/X11ErrorTrap.h"

namespace glimmer {

std::unique_ptr<FramePresenter> CreateWidgetPresenter(QWidget& widget) {
  if (QGuiApplication::platformName().startsWith("wayland")) {
    // The widget's own surface, a subsurface of its window's: Qt keeps
    // placing it, and the frames go past Qt's buffers.
    widget.setAttribute(Qt::WA_NativeWindow);
    widget.winId();
    QWindow* window = widget.windowHandle();
    return window != nullptr ? WaylandFramePresenter::Create(*window) : nullptr;
  }
  if (QGuiApplication::platformName() != "xcb") return nullptr;
  const char* displayName = nullptr;  // $DISPLAY, as Qt's own
#ifdef GLIMMER_HAVE_X11
  if (Display* display = QtX11Display()) displayName = DisplayString(display);
#endif
  widget.setAttribute(Qt::WA_NativeWindow);
  const auto window = static_cast<uint32_t>(widget.winId());
  std::unique_ptr<XcbFramePresenter> presenter = XcbFramePresenter::Create(displayName, window);
  if (!presenter) return nullptr;
  return std::make_unique<WidgetPresenter>(widget, std::move(presenter));
}

}  // namespace glimmer
