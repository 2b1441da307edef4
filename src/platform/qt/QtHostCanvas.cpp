#include "platform/qt/QtHostCanvas.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace glimmer {

namespace {

constexpr const char* kLabelName = "HostCanvasPicture";

QLabel* LabelOf(QWidget* host) { return host->findChild<QLabel*>(kLabelName, Qt::FindDirectChildrenOnly); }

}  // namespace

void QtHostCanvas::ShowPicture(void* host, const Rect& bounds, const Bitmap32& picture) {
  auto* widget = static_cast<QWidget*>(host);
  if (widget == nullptr) return;
  QLabel* label = LabelOf(widget);
  if (label == nullptr) {
    label = new QLabel(widget);
    label->setObjectName(kLabelName);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const QImage image(picture.Bytes(), picture.Width(), picture.Height(), picture.Stride(), QImage::Format_RGB32);
  // The image wraps the caller's buffer, and the pixmap may share an image's
  // data: give it a copy of its own, since the buffer goes when we return.
  label->setPixmap(QPixmap::fromImage(image.copy()));
  label->setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  label->show();
}

void QtHostCanvas::ClearPicture(void* host) {
  auto* widget = static_cast<QWidget*>(host);
  if (widget == nullptr) return;
  delete LabelOf(widget);
}

}  // namespace glimmer
