// TImage32: the slideshow's image control. Bitmap is the control's picture;
// Screen holds what the window shows now. They differ while a transition
// runs: the new picture is already in Bitmap and the worker brings it to the
// screen rectangle by rectangle through the TransTarget side.
#pragma once

#include <functional>

#include "gfx/Bitmap32.h"
#include "trans/TransEnv.h"

namespace glimmer {

class TImage32 final : public TransTarget {
 public:
  Bitmap32 Bitmap;

  // Size of the control on screen. Screen is (re)allocated at this size.
  void SetViewSize(int width, int height);
  int ViewWidth() const { return viewWidth_; }
  int ViewHeight() const { return viewHeight_; }
  // The colour behind the picture where the screen was never drawn.
  void SetBackground(Pixel background) { background_ = background; }

  // Repaints of Bitmap are held back between BeginUpdate and EndUpdate;
  // EndUpdate itself does not repaint.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
  }
  // Shows Bitmap: copies it to the screen at (0, 0).
  void Repaint();

  // TransTarget: drawing on the screen, main thread only.
  void CopyRect(const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) override;
  void Snapshot(Bitmap32& out, int width, int height) override;

  const Bitmap32& Screen() const { return screen_; }
  // Called with the changed screen rectangle; the Qt widget repaints it
  // before returning, so each frame is on screen when the worker goes on.
  std::function<void(const Rect&)> OnPresent;
  bool Visible = true;

 private:
  void EnsureScreen();
  void Present(const Rect& r);
  Bitmap32 screen_;
  int viewWidth_ = 0;
  int viewHeight_ = 0;
  int updateCount_ = 0;
  Pixel background_ = 0xFF000000u;
};

}  // namespace glimmer
