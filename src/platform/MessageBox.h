// MessageBox: a modal message with a caption, an icon and an OK button.
#pragma once

#include <string>

namespace glimmer {

inline constexpr unsigned kMbOk = 0x00;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Shows the box and waits until it is dismissed; returns the button id.
  virtual int Show(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

}  // namespace glimmer
