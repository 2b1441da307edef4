/*
 * Translates Qt events into window messages, or into nothing where an event has no counterpart.
 * Application activation is handled first, because its receiver is the application and not a
 * window; the remaining events count only when a window receives them. Key events get their code
 * from VirtualKeyOf, and the one state kept between calls is whether the application has changed
 * activation before.
 */
#include "app/QtEventMapper.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace glimmer {

// Ranges are tested before single keys, and the keypad digits before the plain ones, because Qt
// gives both the same key value and tells them apart by a modifier. Keypad 7 becomes 0x67, the 7
// in the top row 0x37.
uint32_t VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
  if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + static_cast<uint32_t>(key - Qt::Key_0);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint32_t>(key);
  // Qt's values for digits and capital letters equal the virtual-key codes, so they pass
  // unchanged: A is 0x41 in both.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>(key);
  // Both sides number the function keys consecutively: F5 gives 0x70 + 4 = 0x74.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return kVkF1 + static_cast<uint32_t>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: case Qt::Key_AltGr: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Meta: case Qt::Key_Super_L: return 0x5B;
    case Qt::Key_Super_R: return 0x5C;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_Asterisk: return keypad ? 0x6A : 0;
    case Qt::Key_Plus: return keypad ? 0x6B : 0xBB;
    case Qt::Key_Minus: return keypad ? 0x6D : 0xBD;
    case Qt::Key_Slash: return keypad ? 0x6F : 0xBF;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Period: return keypad ? 0x6E : 0xBE;
    default: return 0;
  }
}

std::optional<Msg> QtEventMapper::Map(QObject* receiver, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ApplicationStateChange && receiver == QCoreApplication::instance()) {
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Only an activation that comes before any other change is swallowed. If the first change is a
    // deactivation, it is reported, and so is the activation after it.
    if (active && !activatedOnce_) {
      activatedOnce_ = true;
      return std::nullopt;
    }
    activatedOnce_ = true;
    return Msg{kWmActivateApp, active ? 1u : 0u, {}};
  }
  if (receiver == nullptr || !receiver->isWindowType()) return std::nullopt;
  switch (type) {
    case QEvent::MouseMove: {
      const auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      return MouseMsg(kWmMouseMove, p.x(), p.y());
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      const auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      // Down, up and double-click codes follow one another for each button, so a column is added
      // to the button's base: a right release is 0x0204 + 1 = 0x0205.
      int column = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
      uint32_t base;
      switch (e->button()) {
        case Qt::LeftButton: base = kWmLButtonDown; break;
        case Qt::RightButton: base = kWmRButtonDown; break;
        case Qt::MiddleButton: base = kWmMButtonDown; break;
        default: base = 0x020B; break;  // the extra buttons end nothing
      }
      return MouseMsg(base + static_cast<uint32_t>(column), p.x(), p.y());
    }
    case QEvent::Wheel:
      return Msg{kWmMouseWheel, 0, {}};
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* e = static_cast<QKeyEvent*>(event);
      const bool down = type == QEvent::KeyPress;
      // Keys pressed with Alt, Alt itself and F10 are system keys.
      const bool system = (e->modifiers() & Qt::AltModifier) != 0 || e->key() == Qt::Key_Alt || e->key() == Qt::Key_F10;
      // Alt and F10 are recognised by key as well as by modifier, so they stay system keys even
      // when the event carries no Alt modifier.
      uint32_t message = system ? (down ? kWmSysKeyDown : kWmSysKeyUp) : (down ? kWmKeyDown : kWmKeyUp);
      return KeyMsg(message, VirtualKeyOf(*e));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace glimmer
