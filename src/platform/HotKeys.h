// HotKeys: system-wide key combinations held by the program while it runs.
#pragma once

namespace glimmer {

inline constexpr unsigned kModAlt = 0x1;
inline constexpr unsigned kModControl = 0x2;
inline constexpr unsigned kModShift = 0x4;
inline constexpr int kVkSnapshot = 0x2C;  // Print Screen

class HotKeys {
 public:
  virtual ~HotKeys() = default;
  virtual bool RegisterHotKey(int id, unsigned modifiers, int virtualKey) = 0;
  virtual bool UnregisterHotKey(int id) = 0;
};

}  // namespace glimmer
