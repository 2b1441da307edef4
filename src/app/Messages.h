// The window messages that the input filter judges. Qt events are mapped to
// them one to one (QtEventMapper.h), so the filter's rules read as they are
// stated for the message queue.
#pragma once

#include <cstdint>

#include "gfx/Geometry.h"

namespace glimmer {

inline constexpr uint32_t kWmActivate = 0x0006;
inline constexpr uint32_t kWmActivateApp = 0x001C;
inline constexpr uint32_t kWmNcActivate = 0x0086;
inline constexpr uint32_t kWmKeyDown = 0x0100;
inline constexpr uint32_t kWmKeyUp = 0x0101;
inline constexpr uint32_t kWmSysKeyDown = 0x0104;
inline constexpr uint32_t kWmSysKeyUp = 0x0105;
inline constexpr uint32_t kWmMouseMove = 0x0200;
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonUp = 0x0202;
inline constexpr uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr uint32_t kWmRButtonDown = 0x0204;
inline constexpr uint32_t kWmRButtonUp = 0x0205;
inline constexpr uint32_t kWmRButtonDblClk = 0x0206;
inline constexpr uint32_t kWmMButtonDown = 0x0207;
inline constexpr uint32_t kWmMButtonUp = 0x0208;
inline constexpr uint32_t kWmMButtonDblClk = 0x0209;
inline constexpr uint32_t kWmMouseWheel = 0x020A;
inline constexpr uint32_t kWmHotKey = 0x0312;

inline constexpr uint32_t kVkEscape = 0x1B;
inline constexpr uint32_t kVkF1 = 0x70;
inline constexpr uint32_t kVkF2 = 0x71;

struct Msg {
  uint32_t Message = 0;
  uint64_t WParam = 0;
  Point Pos;  // mouse messages: the pointer in the window's coordinates
};

inline Msg MouseMsg(uint32_t message, int x, int y) { return Msg{message, 0, Point{x, y}}; }
inline Msg KeyMsg(uint32_t message, uint32_t virtualKey) { return Msg{message, virtualKey, {}}; }

}  // namespace glimmer
