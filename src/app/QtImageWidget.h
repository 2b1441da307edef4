// The widget that shows a TImage32: the slideshow's window and the
// configuration panel's effect preview both draw through it.
#pragma once

#include <QColor>
#include <QWidget>

#include "app/Image32.h"

namespace glimmer {

// Shows a TImage32's screen pixels; each published rectangle is repainted
// at once.
class QtImageWidget final : public QWidget {
 public:
  QtImageWidget(TImage32& image, QWidget* parent);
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
  TImage32& image_;
  QColor color_{Qt::black};
  double ratio_ = 1.0;
  FramePresenter* presenter_ = nullptr;
};

}  // namespace glimmer
