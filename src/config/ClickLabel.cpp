/*
 * Runs a stored handler when the left button is released inside a label, and gives labels a link's
 * look.
 */
#include "config/ClickLabel.h"

#include <QMouseEvent>

namespace glimmer {

ClickLabel::ClickLabel(QWidget* parent, std::function<void()> onClick) : QLabel(parent), onClick_(std::move(onClick)) {
  setTextFormat(Qt::PlainText);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  QLabel::mouseReleaseEvent(event);
  // The handler runs last, after QLabel's own handling; releasing outside the label or having no
  // handler does nothing.
  if (event->button() == Qt::LeftButton && inside && onClick_) onClick_();
}

void ShowAsLink(QLabel& label) {
  QFont f = label.font();
  f.setUnderline(true);
  label.setFont(f);
  QPalette p = label.palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  label.setPalette(p);
  label.setCursor(Qt::PointingHandCursor);
}

}  // namespace glimmer
