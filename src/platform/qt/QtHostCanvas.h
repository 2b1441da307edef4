// Shows a control's picture inside its host widget, as a label child.
#pragma once

#include "platform/HostCanvas.h"

namespace glimmer {

class QtHostCanvas final : public HostCanvas {
 public:
  void ShowPicture(void* host, const Rect& bounds, const Bitmap32& picture) override;
  void ClearPicture(void* host) override;
};

}  // namespace glimmer
