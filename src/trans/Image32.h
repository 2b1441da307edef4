// TImage32: the slideshow's image control. Bitmap is the control's picture;
// Screen holds what the window shows now. They differ while a transition
// runs: the new picture is already in Bitmap and the worker brings it to the
// screen rectangle by rectangle through the TransTarget side.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "gfx/Bitmap32.h"
#include "gfx/Region.h"
#include "platform/FramePresenter.h"
#include "platform/ScreenPixels.h"
#include "trans/TransEnv.h"

namespace glimmer {

class TImage32 final : public TransTarget, public ScreenPixels {
 public:
  TImage32();
  ~TImage32() override;
  TImage32(const TImage32&) = delete;
  TImage32& operator=(const TImage32&) = delete;

  Bitmap32 Bitmap;

  // Size of the control on screen. Screen is (re)allocated at this size.
  void SetViewSize(int width, int height) override;
  int ViewWidth() const { return viewWidth_; }
  int ViewHeight() const { return viewHeight_; }
  // The colour behind the picture where the screen was never drawn.
  void SetBackground(Pixel background);

  // Repaints of Bitmap are held back between BeginUpdate and EndUpdate;
  // EndUpdate itself does not repaint.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
  }
  // Shows Bitmap: copies it to the screen at (0, 0).
  void Repaint();

  // Shows frame as the whole screen, main thread only: a frame of the view's
  // size becomes the screen without a copy, and the screen's former buffer
  // (perhaps empty) comes back in frame; any other frame is copied, and
  // frame stays as it was. Copied too while the window system may still be
  // reading the screen.
  void ShowFrame(Bitmap32& frame);

  // TransTarget: drawing on the screen, main thread only.
  void CopyRect(const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) override;
  void Snapshot(Bitmap32& out, int width, int height) override;
  // The worker may start late: before it takes a reserved snapshot, the
  // main thread's queue can still run a Repaint (a movie ending, a host
  // resize), a CopyRect (a slide shown directly) or a SetViewSize (the
  // window resized). Each of them takes the reserved snapshot first, under
  // the lock the worker's TakeSnapshot takes too, so that the old picture is
  // always the screen as it was when the transition started.
  void ReserveSnapshot(Bitmap32& out, int width, int height) override;
  void TakeSnapshot(Bitmap32& out, int width, int height) override;
  void ReleaseSnapshot(const Bitmap32& out) override;
  // From the transition worker: the copy into the screen is done here, on
  // the worker, and only the showing is posted to the main thread, so that
  // the worker computes its next frame meanwhile. A publication waits until
  // the one before it has been shown: a frame is never overwritten before it
  // has reached the window.
  // A whole-screen copy goes into a second screen buffer, outside the lock
  // and while the one before may still be on its way to the window; the
  // buffers then change places.
  void Publish(MainThreadInvoker& invoker, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) override;
  // frame becomes the screen; the former screen's buffer comes back in frame.
  void PublishFrame(MainThreadInvoker& invoker, Bitmap32& frame) override;
  // Shows only `changed`, unless something other than the publications has
  // changed the screen since the last one: then all of it. The frame goes
  // to the second screen buffer, which is brought up to date where it was
  // behind (what this and the publication before changed) and then changes
  // places with the screen.
  void PublishChanged(MainThreadInvoker& invoker, const Bitmap32& frame, const Region& changed) override;
  // Kept while nothing has changed the screen since the last publication;
  // the next ReserveSnapshot takes it instead of copying the screen.
  void KeepShownFrame(Bitmap32& frame) override;
  // Held publications change the screen on the worker as any other and only
  // their showing waits: the next shown publication shows their rectangles
  // too, merged into one. They never wait for a presentation in flight.
  void HoldPresentation(bool hold) override;
  void ShowHeld(MainThreadInvoker& invoker) override;

  // The screen on the main thread while no transition runs (tests).
  const Bitmap32& Screen() const { return screen_; }
  // The paint of area: runs fn with the screen, which no worker changes
  // meanwhile. A publication is shown once a paint has read its rectangle.
  void ReadScreen(const Rect& area, const std::function<void(const Bitmap32&)>& fn) const override;
  // Called with the changed screen rectangle, on the main thread; the Qt
  // widget repaints it before returning.
  std::function<void(const Rect&)> OnPresent;
  // Set before any transition: called on the main thread once the window has
  // read a publication, with the ms it waited in the main thread's queue and
  // the ms from the start of its showing until read (the frame log's split),
  // and whether the presenter showed it from the screen's memory.
  std::function<void(double queuedMs, double readMs, bool fromMemory)> OnPresented;
  // Main thread. Publications are then shown through presenter, straight
  // from the screen's memory, and OnPresent only where it cannot show them.
  // The presenter outlives this image or is reset to nullptr first.
  void SetPresenter(FramePresenter* presenter);
  bool Visible = true;

 private:
  struct PresentChannel;
  class PendingPresent;
  void EnsureScreen();
  // Under the channel's lock.
  void SnapshotLocked(Bitmap32& out, int width, int height) const;
  void TakeReservedSnapshot();
  void Present(const Rect& r);
  // Under the channel's lock, with a view: change(screen) draws and returns
  // the rectangle it drew; returns that rectangle within the screen.
  Rect ChangeScreenLocked(const std::function<Rect(Bitmap32&)>& change);
  // Worker side of a publication: waits until the one before has been shown,
  // lets change(screen) change the screen (false: nothing to show) and posts
  // the showing of the changed rectangle.
  void PublishChange(MainThreadInvoker& invoker, const std::function<Rect(Bitmap32&)>& change);
  // Worker, before it draws into a former screen buffer: waits until the
  // publications posted so far have reached the presenter and the window
  // system has let go of buffer, if it had replaced it (bounded waits).
  void WaitUntilFree(const Bitmap32& buffer);
  std::shared_ptr<PresentChannel> channel_;
  Bitmap32 screen_;
  // The other buffer of a whole-screen publication, or empty: the screen it
  // replaced, which the window has read already.
  Bitmap32 back_;
  // Where back_ may differ from the screen, valid while changes_ equals
  // backAt_ (it then holds the screen as it was one publication earlier).
  Region backStale_;
  uint64_t backAt_ = UINT64_MAX;
  // Changes of the screen so far, the count at the last publication, and a
  // copy of the screen as it was at count keptAt_ (valid while equal).
  uint64_t changes_ = 0;
  uint64_t publishedAt_ = 0;
  Bitmap32 kept_;
  uint64_t keptAt_ = UINT64_MAX;
  int viewWidth_ = 0;
  int viewHeight_ = 0;
  int updateCount_ = 0;
  // A reserved snapshot not yet taken (guarded by the channel's lock).
  Bitmap32* reserved_ = nullptr;
  int reservedWidth_ = 0;
  int reservedHeight_ = 0;
  Pixel background_ = 0xFF000000u;
  FramePresenter* presenter_ = nullptr;
  bool presenterHolds_ = false;  // guarded by the channel's lock
  // Publications held back from the window, and the part of the screen they
  // changed (guarded by the channel's lock).
  bool holding_ = false;
  Rect held_;
  // While a presentation is in flight, held publications change this copy
  // of the screen (heldScreen_) instead of waiting for the window system.
  Bitmap32 shadow_;
  bool heldScreen_ = false;
};

}  // namespace glimmer
