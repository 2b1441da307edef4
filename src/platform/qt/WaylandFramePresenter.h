// WaylandFramePresenter: shows frames on a window's own Wayland surface from
// the frames' own memory. Each shareable block (gfx/PixelMemory) becomes a
// wl_shm buffer once; a frame is then an attach, a damage and a commit, and
// the compositor reads the pixels itself. A frame counts as read once the
// compositor says, through the commit's frame callback, that it has shown
// it, so the caller draws at the display's pace.
#pragma once

#include <memory>

#include "platform/FramePresenter.h"

class QWindow;

namespace glimmer {

class WaylandFramePresenter final : public FramePresenter {
 public:
  // A presenter for window's surface on Qt's Wayland platform; nullptr on
  // other platforms or where the compositor offers no wl_shm. Main thread.
  static std::unique_ptr<WaylandFramePresenter> Create(QWindow& window);
  ~WaylandFramePresenter() override;

  // Also false for bitmaps whose memory cannot be shared (small ones), while
  // the window has no surface (hidden), and for a frame whose size is not a
  // whole number of the window's units (its device pixel ratio).
  bool Present(const Bitmap32& frame, const Rect& area, std::function<void()> read) override;
  bool HoldsFrames() const override { return true; }

 private:
  class Connection;
  explicit WaylandFramePresenter(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

}  // namespace glimmer
