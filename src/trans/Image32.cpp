#include "trans/Image32.h"

#include <chrono>
#include <algorithm>
#include <condition_variable>

#include "gfx/PixelHold.h"

namespace glimmer {

namespace {

// The longest a publication waits for the window system to let go of the
// buffer it is about to draw into: a compositor lets go of a frame's buffer
// once the next frame has replaced it, within a few ms; past this the main
// thread is taken to be waiting for the worker itself.
constexpr std::chrono::milliseconds kHeldWait{100};

}  // namespace

// Shared with the presentations in flight, which may outlive the image in
// the main thread's queue.
struct TImage32::PresentChannel {
  std::mutex mutex;  // guards the image's screen and view size, and these
  std::condition_variable painted;
  uint64_t published = 0;  // publications so far, numbered from 1
  uint64_t started = 0;    // the last one handed to the presenter
  bool pending = false;    // the last one is not painted yet
  Rect pendingRect;
  TImage32* owner = nullptr;

  // Under the lock.
  uint64_t Arm(const Rect& rect) {
    pending = true;
    pendingRect = rect;
    return ++published;
  }
  void Release(uint64_t number) {
    if (!pending || published != number) return;
    pending = false;
    painted.notify_all();
  }
};

// One publication on its way to the window. Whether it runs or its queue
// drops it, the worker is never left waiting for it.
class TImage32::PendingPresent : public std::enable_shared_from_this<PendingPresent> {
 public:
  explicit PendingPresent(std::shared_ptr<PresentChannel> channel) : channel_(std::move(channel)) {}
  ~PendingPresent() { Release(); }
  PendingPresent(const PendingPresent&) = delete;
  PendingPresent& operator=(const PendingPresent&) = delete;

  // Under the channel's lock.
  void Arm(const Rect& rect, const std::function<void(double, double, bool)>& presented) {
    rect_ = rect;
    number_ = channel_->Arm(rect);
    presented_ = presented;
    if (presented_) posted_ = std::chrono::steady_clock::now();
  }
  // Main thread.
  void Run() {
    TImage32* owner = nullptr;
    {
      std::lock_guard lock(channel_->mutex);
      owner = channel_->owner;
    }
    if (presented_) started_ = std::chrono::steady_clock::now();
    if (owner == nullptr) return Release();
    // Shown from the screen's memory: the worker stays held until the window
    // system has read it.
    if (owner->presenter_ != nullptr &&
        owner->presenter_->Present(owner->screen_, rect_, [self = shared_from_this()] { self->Release(); })) {
      fromMemory_ = true;
      Started();
      return;
    }
    if (owner->OnPresent) owner->OnPresent(rect_);
    Release();
  }

 private:
  // The buffer this publication replaced on the surface is marked so now.
  void Started() {
    {
      std::lock_guard lock(channel_->mutex);
      channel_->started = std::max(channel_->started, number_);
    }
    channel_->painted.notify_all();
  }
  void Release() {
    if (number_ == 0) return;
    {
      std::lock_guard lock(channel_->mutex);
      channel_->Release(number_);
      number_ = 0;
    }
    if (presented_ && started_ != std::chrono::steady_clock::time_point{}) {
      using Ms = std::chrono::duration<double, std::milli>;
      presented_(Ms(started_ - posted_).count(), Ms(std::chrono::steady_clock::now() - started_).count(), fromMemory_);
    }
  }
  std::shared_ptr<PresentChannel> channel_;
  Rect rect_;
  uint64_t number_ = 0;  // 0: not armed, or released
  // Timing for OnPresented: posted, and started on the main thread.
  std::function<void(double, double, bool)> presented_;
  std::chrono::steady_clock::time_point posted_, started_;
  bool fromMemory_ = false;
};

TImage32::TImage32() : channel_(std::make_shared<PresentChannel>()) { channel_->owner = this; }

TImage32::~TImage32() {
  std::lock_guard lock(channel_->mutex);
  channel_->owner = nullptr;
}

void TImage32::SetViewSize(int width, int height) {
  std::lock_guard lock(channel_->mutex);
  if (width == viewWidth_ && height == viewHeight_) return;
  TakeReservedSnapshot();
  if (heldScreen_) {
    // The held screen is the newer one: it is the one resized.
    std::swap(screen_, shadow_);
    heldScreen_ = false;
  }
  ++changes_;
  viewWidth_ = width;
  viewHeight_ = height;
  if (!screen_.Empty()) {
    Bitmap32 old = std::move(screen_);
    screen_ = Bitmap32();
    EnsureScreen();
    glimmer::CopyRect(screen_, 0, 0, old, old.BoundsRect());
  }
}

void TImage32::SetBackground(Pixel background) {
  std::lock_guard lock(channel_->mutex);
  background_ = background;
}

void TImage32::EnsureScreen() {
  if (screen_.HasSize(viewWidth_, viewHeight_) && !screen_.Empty()) return;
  screen_.SetSize(viewWidth_, viewHeight_);
  screen_.Clear(background_);
}

// Every change of the screen goes through here: the reserved snapshot is
// taken first and the change is counted (a kept frame is then out of date).
Rect TImage32::ChangeScreenLocked(const std::function<Rect(Bitmap32&)>& change) {
  TakeReservedSnapshot();
  ++changes_;
  EnsureScreen();
  const Rect changed = Intersect(change(screen_), screen_.BoundsRect());
  // A change from the main thread reaches the held screen too (it is a copy,
  // so it can be made twice).
  if (heldScreen_) change(shadow_);
  return changed;
}

void TImage32::Present(const Rect& r) {
  if (!r.IsEmpty() && OnPresent) OnPresent(r);
}

void TImage32::Repaint() {
  if (updateCount_ > 0) return;
  Rect changed;
  {
    std::lock_guard lock(channel_->mutex);
    if (viewWidth_ <= 0 || viewHeight_ <= 0) return;
    changed = ChangeScreenLocked([this](Bitmap32& screen) {
      glimmer::CopyRect(screen, 0, 0, Bitmap, Bitmap.BoundsRect());
      return Bitmap.BoundsRect();
    });
  }
  Present(changed);
}

void TImage32::CopyRect(const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) {
  Rect changed;
  {
    std::lock_guard lock(channel_->mutex);
    if (viewWidth_ <= 0 || viewHeight_ <= 0) return;
    changed = ChangeScreenLocked([&](Bitmap32& screen) {
      StretchCopy(screen, dstRect, src, srcRect);
      return dstRect;
    });
  }
  Present(changed);
}

void TImage32::ShowFrame(Bitmap32& frame) {
  Rect changed;
  {
    std::lock_guard lock(channel_->mutex);
    if (viewWidth_ <= 0 || viewHeight_ <= 0) return;
    if (!frame.HasSize(viewWidth_, viewHeight_) || channel_->pending || heldScreen_) {
      changed = ChangeScreenLocked([&](Bitmap32& screen) {
        glimmer::CopyRect(screen, 0, 0, frame, frame.BoundsRect());
        return frame.BoundsRect();
      });
    } else {
      TakeReservedSnapshot();
      ++changes_;
      std::swap(screen_, frame);
      changed = screen_.BoundsRect();
    }
  }
  Present(changed);
}

void TImage32::PublishChange(MainThreadInvoker& invoker, const std::function<Rect(Bitmap32&)>& change) {
  // Made before anything is locked or marked: if it cannot be made or
  // posted, no presentation is left pending.
  auto present = std::make_shared<PendingPresent>(channel_);
  {
    std::unique_lock lock(channel_->mutex);
    if (viewWidth_ <= 0 || viewHeight_ <= 0) return;
    if (holding_ && channel_->pending) {
      // The window system is still reading the screen: a held publication
      // goes to a copy of it instead of waiting, and that copy becomes the
      // screen at the next shown publication.
      if (!heldScreen_) {
        EnsureScreen();
        shadow_.SetSizeUninit(screen_.Width(), screen_.Height());
        glimmer::CopyRect(shadow_, 0, 0, screen_, screen_.BoundsRect());
        heldScreen_ = true;
      }
      TakeReservedSnapshot();
      ++changes_;
      publishedAt_ = changes_;
      held_ = Union(held_, Intersect(change(shadow_), shadow_.BoundsRect()));
      return;
    }
    channel_->painted.wait(lock, [this] { return !channel_->pending; });
    if (viewWidth_ <= 0 || viewHeight_ <= 0) return;
    if (heldScreen_) {
      std::swap(screen_, shadow_);
      heldScreen_ = false;
    }
    const Rect changed = Union(ChangeScreenLocked(change), held_);
    publishedAt_ = changes_;
    held_ = holding_ ? changed : Rect{};
    if (holding_ || changed.IsEmpty()) return;
    present->Arm(changed, OnPresented);
  }
  invoker.Post([present = std::move(present)] { present->Run(); });
}

void TImage32::SetPresenter(FramePresenter* presenter) {
  presenter_ = presenter;
  std::lock_guard lock(channel_->mutex);
  presenterHolds_ = presenter != nullptr && presenter->HoldsFrames();
}

void TImage32::WaitUntilFree(const Bitmap32& buffer) {
  if (buffer.Empty()) return;
  {
    std::unique_lock lock(channel_->mutex);
    if (!presenterHolds_) return;
    channel_->painted.wait_for(lock, kHeldWait,
                               [this] { return !channel_->pending || channel_->started >= channel_->published; });
  }
  WaitPixelsFree(buffer.Bits(), kHeldWait);
}

void TImage32::HoldPresentation(bool hold) {
  std::lock_guard lock(channel_->mutex);
  holding_ = hold;
}

void TImage32::ShowHeld(MainThreadInvoker& invoker) {
  {
    std::lock_guard lock(channel_->mutex);
    if (held_.IsEmpty()) return;
  }
  PublishChange(invoker, [](Bitmap32&) { return Rect{}; });
}

void TImage32::Publish(MainThreadInvoker& invoker, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) {
  Bitmap32 back;
  bool whole = false;
  {
    std::lock_guard lock(channel_->mutex);
    const Rect view = SizeRect(viewWidth_, viewHeight_);
    whole = !view.IsEmpty() && dstRect == view && srcRect == view && src.HasSize(viewWidth_, viewHeight_);
    if (whole) back = std::move(back_);
  }
  if (!whole) {
    PublishChange(invoker, [&](Bitmap32& screen) {
      StretchCopy(screen, dstRect, src, srcRect);
      return dstRect;
    });
    return;
  }
  WaitUntilFree(back);
  back.SetSizeUninit(src.Width(), src.Height());
  glimmer::CopyRect(back, 0, 0, src, srcRect);
  PublishFrame(invoker, back);
  std::lock_guard lock(channel_->mutex);
  back_ = std::move(back);
}

void TImage32::PublishFrame(MainThreadInvoker& invoker, Bitmap32& frame) {
  PublishChange(invoker, [&](Bitmap32& screen) {
    if (!screen.HasSize(frame.Width(), frame.Height())) {
      // The window was resized meanwhile: the frame is copied as it stands.
      glimmer::CopyRect(screen, 0, 0, frame, frame.BoundsRect());
      return frame.BoundsRect();
    }
    std::swap(screen, frame);
    return screen.BoundsRect();
  });
  // The former screen comes back to be drawn into.
  WaitUntilFree(frame);
}

void TImage32::PublishChanged(MainThreadInvoker& invoker, const Bitmap32& frame, const Region& changed) {
  uint64_t last = UINT64_MAX;
  Bitmap32 back;
  const Rect whole = frame.BoundsRect();
  Region stale = Region::FromRect(whole);
  {
    std::lock_guard lock(channel_->mutex);
    if (publishedAt_ == changes_) last = changes_;
    back = std::move(back_);
    if (backAt_ == changes_) stale = backStale_;
  }
  // The other buffer is the screen as it was one publication earlier, or
  // unknown: brought up to date where it may differ, while the window
  // system may still be reading the screen.
  if (!back.HasSize(frame.Width(), frame.Height())) {
    back.SetSizeUninit(frame.Width(), frame.Height());
    stale = Region::FromRect(whole);
  }
  WaitUntilFree(back);
  // Only the pixels that changed: the changed parts of a frame are often
  // thin shapes spread over the whole picture.
  CopyThroughRegion(back, frame, stale.Union(changed).Clip(whole));
  const Rect changedBox = changed.BoundingBox();
  // The change runs under the lock, after the count went up by one: any
  // other step counts too, and the whole frame is copied instead.
  bool swapped = false;
  PublishChange(invoker, [&](Bitmap32& screen) {
    if (changes_ == last + 1 && screen.HasSize(frame.Width(), frame.Height())) {
      std::swap(screen, back);
      swapped = true;
      return changedBox;
    }
    glimmer::CopyRect(screen, 0, 0, frame, frame.BoundsRect());
    return frame.BoundsRect();
  });
  std::lock_guard lock(channel_->mutex);
  back_ = std::move(back);
  // The former screen differs from the frame only where this one changed.
  backStale_ = changed;
  backAt_ = swapped ? changes_ : UINT64_MAX;
}

void TImage32::KeepShownFrame(Bitmap32& frame) {
  std::lock_guard lock(channel_->mutex);
  if (changes_ != publishedAt_ || !screen_.HasSize(frame.Width(), frame.Height()) || screen_.Empty()) return;
  std::swap(kept_, frame);  // a kept frame not taken goes back as a spare
  keptAt_ = changes_;
}

void TImage32::ReadScreen(const Rect& area, const std::function<void(const Bitmap32&)>& fn) const {
  std::lock_guard lock(channel_->mutex);
  fn(screen_);
  // Once the pixels are in the window's own buffer, the worker may go on
  // while the window system takes them over.
  if (channel_->pending && Intersect(area, channel_->pendingRect) == channel_->pendingRect)
    channel_->Release(channel_->published);
}

void TImage32::Snapshot(Bitmap32& out, int width, int height) {
  std::lock_guard lock(channel_->mutex);
  SnapshotLocked(out, width, height);
}

void TImage32::SnapshotLocked(Bitmap32& out, int width, int height) const {
  // Zeroed only where the screen does not cover the snapshot.
  if (screen_.Width() >= width && screen_.Height() >= height) {
    out.SetSizeUninit(width, height);
  } else {
    out.SetSize(width, height);
  }
  if (!screen_.Empty()) glimmer::CopyRect(out, 0, 0, screen_, screen_.BoundsRect());
}

// Every change of the screen calls this first, under the lock that the
// worker's TakeSnapshot also takes: whichever comes first fills the reserved
// buffer, and it always sees the screen as it was at the reservation.
void TImage32::TakeReservedSnapshot() {
  if (reserved_ == nullptr) return;
  Bitmap32& out = *reserved_;
  reserved_ = nullptr;  // forgotten even if the copy fails
  SnapshotLocked(out, reservedWidth_, reservedHeight_);
}

void TImage32::ReserveSnapshot(Bitmap32& out, int width, int height) {
  std::lock_guard lock(channel_->mutex);
  TakeReservedSnapshot();
  if (keptAt_ == changes_ && kept_.HasSize(width, height)) {
    std::swap(out, kept_);
    kept_ = Bitmap32();  // out's former buffer, if it had one, is not held on to
    keptAt_ = UINT64_MAX;
    return;
  }
  reserved_ = &out;
  reservedWidth_ = width;
  reservedHeight_ = height;
}

void TImage32::TakeSnapshot(Bitmap32& out, int width, int height) {
  std::lock_guard lock(channel_->mutex);
  (void)width, (void)height;  // those of the reservation
  // Not reserved any more: a change of the screen has taken it already.
  if (reserved_ == &out) TakeReservedSnapshot();
}

void TImage32::ReleaseSnapshot(const Bitmap32& out) {
  std::lock_guard lock(channel_->mutex);
  if (reserved_ == &out) reserved_ = nullptr;
}

}  // namespace glimmer
