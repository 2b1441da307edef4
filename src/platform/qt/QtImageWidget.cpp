#include "platform/qt/QtImageWidget.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <utility>

#include "platform/qt/QtGeometry.h"

namespace glimmer {

QImage WrapScreen(const Bitmap32& bitmap) {
  return QImage(bitmap.Bytes(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_RGB32);
}

QtImageWidget::QtImageWidget(ScreenPixels& image, QWidget* parent) : QWidget(parent), image_(image) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void QtImageWidget::SetColor(const QColor& color) {
  color_ = color;
  update();
}

void QtImageWidget::SetPixelRatio(double ratio) {
  ratio_ = ratio > 0 ? ratio : 1.0;
  image_.SetViewSize(PixelWidth(), PixelHeight());
}

int QtImageWidget::PixelWidth() const { return ScaleLength(width(), ratio_); }
int QtImageWidget::PixelHeight() const { return ScaleLength(height(), ratio_); }

void QtImageWidget::SetRepaintPresenter(FramePresenter* presenter) {
  presenter_ = presenter;
  // Wayland's backing store leaves a native child's surface alone already.
  onScreenPossible_ = presenter != nullptr && QGuiApplication::platformName() == "xcb";
  PaintOnScreen(onScreenPossible_);
}

void QtImageWidget::PaintOnScreen(bool on) {
  onScreen_ = on;
  setAttribute(Qt::WA_PaintOnScreen, on);
}

QPaintEngine* QtImageWidget::paintEngine() const { return onScreen_ ? nullptr : QWidget::paintEngine(); }

bool QtImageWidget::Present(const Rect& area, bool wholeView) {
  bool shown = false;
  image_.ReadScreen(area, [&](const Bitmap32& screen) {
    if (wholeView && !screen.HasSize(PixelWidth(), PixelHeight())) return;
    shown = presenter_->Present(screen, area, whenShown_);
  });
  if (shown) whenShown_ = nullptr;  // the presenter runs it once the pixels are read
  return shown;
}

void QtImageWidget::RepaintPixels(const Rect& r) {
  // Painted by Qt meanwhile (see paintEvent): the presenter takes over again
  // once it can show the whole view.
  const bool takeOver = onScreenPossible_ && !onScreen_;
  if (presenter_ != nullptr && Present(r, takeOver)) {
    if (takeOver) PaintOnScreen(true);
    return;
  }
  repaint(ToQRect(ScaleOutward(r, 1.0 / ratio_)));
}

void QtImageWidget::paintEvent(QPaintEvent* event) {
  const Rect area = ScaleOutward(FromQRect(event->rect()), ratio_);
  if (onScreen_) {
    if (Present(area, true)) return;
    // Nothing Qt could show is drawn here: Qt paints the widget until the
    // presenter can show the screen again.
    PaintOnScreen(false);
    update();
    return;
  }
  QPainter painter(this);
  image_.ReadScreen(area, [&](const Bitmap32& screen) {
    // The one copy of a frame on this thread: from the screen straight into
    // the window's backing store. An image of the painter's own ratio is
    // copied pixel for pixel.
    const QRect shown = ToQRect(area).intersected(QRect(0, 0, screen.Width(), screen.Height()));
    if (!shown.isEmpty()) {
      QImage pixels = WrapScreen(screen);
      pixels.setDevicePixelRatio(ratio_);
      painter.drawImage(QPointF(shown.topLeft()) / ratio_, pixels, QRectF(shown));
    }
    const QRegion rest = QRegion(ToQRect(area)).subtracted(QRegion(shown));
    for (const QRect& r : rest) painter.fillRect(QRectF(r.x() / ratio_, r.y() / ratio_, r.width() / ratio_, r.height() / ratio_), color_);
  });
  // After this paint has been handled, not from inside it.
  if (whenShown_) QTimer::singleShot(0, this, std::exchange(whenShown_, nullptr));
}

void QtImageWidget::resizeEvent(QResizeEvent*) { image_.SetViewSize(PixelWidth(), PixelHeight()); }

}  // namespace glimmer
