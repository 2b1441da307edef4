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

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TImage32& image_;
  QColor color_{Qt::black};
};

}  // namespace glimmer
