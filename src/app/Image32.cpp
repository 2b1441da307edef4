/*
 * Keeps the screen bitmap at the view size and copies pictures into it, whole through Repaint or
 * by rectangle through CopyRect, then reports the changed area to OnPresent. Both paths call
 * EnsureScreen first, so the screen is allocated only when something is drawn.
 */
#include "app/Image32.h"

namespace glimmer {

void TImage32::SetViewSize(int width, int height) {
  if (width == viewWidth_ && height == viewHeight_) return;
  viewWidth_ = width;
  viewHeight_ = height;
  if (!screen_.Empty()) {
    // The old pixels are moved aside so that EnsureScreen makes a background-filled screen, then
    // copied back at the top left: growing from 100 to 150 wide leaves 50 columns of background.
    Bitmap32 old = std::move(screen_);
    screen_ = Bitmap32();
    EnsureScreen();
    glimmer::CopyRect(screen_, 0, 0, old, old.BoundsRect());
  }
}

void TImage32::EnsureScreen() {
  if (screen_.Width() == viewWidth_ && screen_.Height() == viewHeight_ && !screen_.Empty()) return;
  screen_.SetSize(viewWidth_, viewHeight_);
  screen_.Clear(background_);
}

void TImage32::Present(const Rect& r) {
  Rect clipped = Intersect(r, screen_.BoundsRect());
  if (!clipped.IsEmpty() && OnPresent) OnPresent(clipped);
}

void TImage32::Repaint() {
  // A repaint held back here is dropped, not queued, so the caller has to repaint after EndUpdate.
  if (updateCount_ > 0 || viewWidth_ <= 0 || viewHeight_ <= 0) return;
  EnsureScreen();
  glimmer::CopyRect(screen_, 0, 0, Bitmap, Bitmap.BoundsRect());
  Present(Bitmap.BoundsRect());
}

void TImage32::CopyRect(const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) {
  if (viewWidth_ <= 0 || viewHeight_ <= 0) return;
  EnsureScreen();
  StretchCopy(screen_, dstRect, src, srcRect);
  Present(dstRect);
}

void TImage32::Snapshot(Bitmap32& out, int width, int height) {
  // Zeroed only where the screen does not cover the snapshot.
  if (screen_.Width() >= width && screen_.Height() >= height) {
    out.SetSizeUninit(width, height);
  } else {
    out.SetSize(width, height);
  }
  if (!screen_.Empty()) glimmer::CopyRect(out, 0, 0, screen_, screen_.BoundsRect());
}

}  // namespace glimmer
