// A label with a click handler (the banner picture, the web links), and the
// look of a web link: blue, underlined, hand cursor.
#pragma once

#include <QLabel>
#include <functional>

namespace glimmer {

class ClickLabel final : public QLabel {
 public:
  ClickLabel(QWidget* parent, std::function<void()> onClick);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> onClick_;
};

void ShowAsLink(QLabel& label);

}  // namespace glimmer
