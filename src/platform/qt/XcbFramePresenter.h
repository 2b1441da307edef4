// XcbFramePresenter: shows frames in an X11 window through MIT-SHM. The X
// server maps the frame's own memory, made shareable on its first showing
// (gfx/PixelMemory), and copies from it, so showing a frame costs this side one request, and the server's copy
// runs while the next frame is computed. Its own connection to the display
// leaves Qt's event handling untouched.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/FramePresenter.h"

namespace glimmer {

class XcbFramePresenter final : public FramePresenter {
 public:
  // A presenter for window on displayName (nullptr: $DISPLAY); nullptr when
  // frames cannot be shown there this way: no connection, no MIT-SHM 1.2 (a
  // segment passed as a file), a window that is gone or whose pixels are not
  // 32-bit little-endian with 24 bits of colour. Main thread, with a
  // QCoreApplication.
  static std::unique_ptr<XcbFramePresenter> Create(const char* displayName, uint32_t window);
  ~XcbFramePresenter() override;

  // Also false for bitmaps whose memory cannot be shared (small ones) and after
  // the connection was lost.
  bool Present(const Bitmap32& frame, const Rect& area, std::function<void()> read) override;

 private:
  class Connection;
  explicit XcbFramePresenter(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

}  // namespace glimmer
