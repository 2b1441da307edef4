// Maps Qt's input events to the window messages the input filter judges,
// one message per native input: only the event delivered to the window
// (QWindow) is mapped, not its re-deliveries to the widgets inside.
#pragma once

#include <optional>

#include "app/Messages.h"

class QEvent;
class QKeyEvent;
class QObject;

namespace glimmer {

// The virtual-key code of a key event (0 for keys without one).
uint32_t VirtualKeyOf(const QKeyEvent& event);

class QtEventMapper {
 public:
  std::optional<Msg> Map(QObject* receiver, QEvent* event);

 private:
  // The application's first activation answers our own window being shown;
  // it is not input. Later changes of the application's activation are.
  bool activatedOnce_ = false;
};

}  // namespace glimmer
