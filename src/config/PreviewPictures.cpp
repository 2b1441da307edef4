/*
 * Paints two small landscapes with Qt straight into bitmap memory. Each picture function hands a
 * painting lambda to Draw, which sizes the bitmap, sets up the painter, runs the lambda and
 * returns the result opaque. Inside a lambda, call order is layering: later shapes cover earlier
 * ones.
 */
#include "config/PreviewPictures.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace glimmer {

namespace {

// Paints on a bitmap's own pixels (BGRA in memory is RGB32 for Qt).
template <typename Paint>
Bitmap32 Draw(Paint paint) {
  Bitmap32 picture(kPreviewPictureWidth, kPreviewPictureHeight);
  // The image borrows the bitmap's memory, so the bitmap must not be resized while it is in use.
  QImage image(picture.Bytes(), picture.Width(), picture.Height(), picture.Stride(), QImage::Format_RGB32);
  {
    // The inner scope ends the painter before the pixels are touched directly.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    paint(painter, QRectF(0, 0, picture.Width(), picture.Height()));
  }
  picture.SetAlpha(0xFF);
  return picture;
}

// (x, y) is the centre of the left puff; the cloud spans x - 12 * scale to x + 31 * scale, so x =
// 4 at scale 0.7 starts at -4.4 and is cut by the edge.
void Cloud(QPainter& p, qreal x, qreal y, qreal scale) {
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawEllipse(QPointF(x, y), 12 * scale, 7 * scale);
  p.drawEllipse(QPointF(x + 10 * scale, y - 4 * scale), 10 * scale, 8 * scale);
  p.drawEllipse(QPointF(x + 20 * scale, y + 1 * scale), 11 * scale, 6 * scale);
  p.drawEllipse(QPointF(x + 8 * scale, y + 3 * scale), 14 * scale, 5 * scale);
}

}  // namespace

Bitmap32 SkyPicture() {
  return Draw([](QPainter& p, const QRectF& r) {
    QLinearGradient sky(0, 0, 0, r.height());
    sky.setColorAt(0, QColor(24, 92, 200));
    sky.setColorAt(1, QColor(140, 196, 250));
    p.fillRect(r, sky);
    Cloud(p, 16, 22, 1.0);
    Cloud(p, 70, 14, 0.8);
    Cloud(p, 52, 58, 1.2);
    Cloud(p, 4, 78, 0.7);
  });
}

Bitmap32 SunsetPicture() {
  return Draw([](QPainter& p, const QRectF& r) {
    const qreal horizon = r.height() * 0.6;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(120, 40, 90));
    sky.setColorAt(0.55, QColor(240, 110, 40));
    sky.setColorAt(1, QColor(255, 190, 80));
    p.fillRect(QRectF(0, 0, r.width(), horizon), sky);
    QRadialGradient sun(QPointF(r.width() / 2, horizon), 22);
    sun.setColorAt(0, QColor(255, 245, 190));
    sun.setColorAt(0.6, QColor(255, 200, 90));
    sun.setColorAt(1, QColor(255, 160, 60, 0));
    p.setBrush(sun);
    p.drawEllipse(QPointF(r.width() / 2, horizon), 22, 22);
    QLinearGradient water(0, horizon, 0, r.height());
    water.setColorAt(0, QColor(200, 90, 40));
    water.setColorAt(1, QColor(40, 30, 70));
    // Drawn after the sun, the water hides its lower half.
    p.fillRect(QRectF(0, horizon, r.width(), r.height() - horizon), water);
    // The sun's reflection: short bright strokes that narrow towards the shore.
    p.setBrush(QColor(255, 210, 120));
    // With the horizon at 57, strokes start at 60 to 90 and shrink from 28 to 8 wide; a seventh
    // would start at 96, below the picture.
    for (int i = 0; i < 6; ++i) {
      const qreal half = 14 - i * 2;
      p.drawRect(QRectF(r.width() / 2 - half, horizon + 3 + i * 6, 2 * half, 2));
    }
  });
}

}  // namespace glimmer
