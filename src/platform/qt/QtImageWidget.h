// The widget that shows an image's screen pixels: the slideshow's window and
// the configuration panel's effect preview both draw through it.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include "gfx/Bitmap32.h"
#include "platform/FramePresenter.h"
#include "platform/ScreenPixels.h"

namespace glimmer {

// Shows an image's screen pixels; each published rectangle is repainted at
// once.
class QtImageWidget final : public QWidget {
 public:
  QtImageWidget(ScreenPixels& image, QWidget* parent);
  void SetColor(const QColor& color);
  // Image pixels per unit of the widget: the screen's device pixel ratio
  // where the image is drawn at the screen's own resolution (the full-screen
  // saver), 1 where it is drawn in units and the window system scales it.
  void SetPixelRatio(double ratio);
  double PixelRatio() const { return ratio_; }
  // The widget's size in image pixels.
  int PixelWidth() const;
  int PixelHeight() const;
  // Repaints the image pixels in r at once.
  void RepaintPixels(const Rect& r);
  // Repaints are shown through presenter where it can (nullptr: Qt paints
  // them). It outlives the widget or is reset first.
  void SetRepaintPresenter(FramePresenter* presenter) { presenter_ = presenter; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ScreenPixels& image_;
  QColor color_{Qt::black};
  double ratio_ = 1.0;
  FramePresenter* presenter_ = nullptr;
};

// The bitmap's pixels as a QImage, without a copy: valid while bitmap is.
QImage WrapScreen(const Bitmap32& bitmap);

}  // namespace glimmer
