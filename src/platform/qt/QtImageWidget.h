// The widget that shows an image's screen pixels: the slideshow's window and
// the configuration panel's effect preview both draw through it.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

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
  // them). It outlives the widget or is reset first. On Wayland a repaint by
  // Qt would commit its whole backing store, older than the frames shown
  // past it, with damage for the repainted part only. On X11 the widget then
  // paints on screen: its exposes go through the presenter too, and Qt
  // neither copies its frames into the window's backing store nor fills that
  // store's pages (a fresh 33 MB at 3840 x 2160 for the first picture).
  void SetRepaintPresenter(FramePresenter* presenter);
  // Runs fn once, on the main thread, when a picture has been shown: the
  // window system has read one shown through the presenter, or Qt has
  // painted one.
  void WhenShown(std::function<void()> fn) { whenShown_ = std::move(fn); }
  // Whether Qt leaves the widget's painting to the presenter (tests).
  bool PaintsOnScreen() const { return onScreen_; }
  QPaintEngine* paintEngine() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Shows area of the screen through the presenter; false when it cannot
  // (a frame too small to share, a screen not yet of the view's size).
  bool Present(const Rect& area, bool wholeView);
  void PaintOnScreen(bool on);

  ScreenPixels& image_;
  QColor color_{Qt::black};
  double ratio_ = 1.0;
  FramePresenter* presenter_ = nullptr;
  bool onScreenPossible_ = false;  // X11, with a presenter
  bool onScreen_ = false;
  std::function<void()> whenShown_;
};

// The bitmap's pixels as a QImage, without a copy: valid while bitmap is.
QImage WrapScreen(const Bitmap32& bitmap);

}  // namespace glimmer
