#include "platform/qt/QtImageWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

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

void QtImageWidget::RepaintPixels(const Rect& r) {
  bool shown = false;
  if (presenter_ != nullptr)
    image_.ReadScreen(r, [&](const Bitmap32& screen) { shown = presenter_->Present(screen, r, nullptr); });
  if (!shown) repaint(ToQRect(ScaleOutward(r, 1.0 / ratio_)));
}

void QtImageWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const Rect area = ScaleOutward(FromQRect(event->rect()), ratio_);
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
}

void QtImageWidget::resizeEvent(QResizeEvent*) { image_.SetViewSize(PixelWidth(), PixelHeight()); }

}  // namespace glimmer
