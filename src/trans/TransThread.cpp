// The transition driver.
//
// RunTransition (main thread) sets the flags, copies the picture and starts a
// worker that runs TTransThread::Execute: it picks the effect, runs its family
// routine, publishes the final full frame and clears TransitionBusy. Every
// publication goes to the target's Publish: by default a rectangle copy run
// on the main thread through the MainThreadInvoker while the worker waits;
// the window's image copies on the worker and only shows on the main thread.
// When Execute has finished, the termination handler (if any) is posted to
// the main thread, behind every presentation the worker posted.
#include "trans/TransThread.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>


namespace glimmer {

namespace {

// The one worker of the process. Kept joinable so that nothing outlives the
// objects it was given: the next RunTransition and process exit join it.
struct Driver {
  TransState state;
  std::mutex workerMutex;
  std::thread worker;
  std::shared_ptr<std::atomic<bool>> workerDone;
  MainThreadInvoker* workerInvoker = nullptr;
  // Screen-size buffers of ended transitions, kept for the next one (and its
  // slide's frame), so that neither is faulted in afresh each time.
  std::mutex spareMutex;
  std::vector<Bitmap32> spares;
  static constexpr size_t kMaxSpares = 2;

  Bitmap32 TakeSpare() {
    std::lock_guard lock(spareMutex);
    if (spares.empty()) return {};
    Bitmap32 b = std::move(spares.back());
    spares.pop_back();
    return b;
  }
  void GiveSpare(Bitmap32&& b) {
    if (b.CapacityBytes() == 0) return;
    std::lock_guard lock(spareMutex);
    if (spares.size() < kMaxSpares) spares.push_back(std::move(b));
  }

  // At exit a running worker is told to stop at once, then joined.
  ~Driver() {
    state.SkipFinalFrame = true;
    state.TransitionAbort = true;
    std::thread t;
    {
      std::lock_guard lock(workerMutex);
      t = std::move(worker);
    }
    if (t.joinable()) t.join();
  }

  // Main thread only. While Execute still runs, keeps the main thread's queue
  // going so that a worker blocked on a publication can finish; after that
  // the worker only posts its handler, which never blocks.
  void JoinWorker() {
    std::thread t;
    std::shared_ptr<std::atomic<bool>> done;
    MainThreadInvoker* invoker = nullptr;
    {
      std::lock_guard lock(workerMutex);
      t = std::move(worker);
      done = std::move(workerDone);
      invoker = workerInvoker;
      workerInvoker = nullptr;
    }
    if (!t.joinable()) return;
    while (done && !done->load()) {
      if (invoker) invoker->ProcessPending();
      std::this_thread::yield();
    }
    t.join();
  }
};

Driver& TheDriver() {
  static Driver driver;
  return driver;
}

}  // namespace

TransState& Trans() { return TheDriver().state; }

void JoinTransitionWorker() { TheDriver().JoinWorker(); }

Bitmap32 TakeTransitionSpare() { return TheDriver().TakeSpare(); }

TTransThread::TTransThread(int effectNo, const TransEnv& env, const Bitmap32& picture, int delay)
    : TTransThread(effectNo, env, Bitmap32(picture), delay) {}

TTransThread::TTransThread(int effectNo, const TransEnv& env, Bitmap32&& picture, int delay)
    : EffectNo(effectNo),
      NewPicture(std::move(picture)),
      Delay(delay),
      PicWidth(NewPicture.Width()),
      PicHeight(NewPicture.Height()),
      env_(env) {
  // The work buffer is found on the worker (PrepareWork), never here: this
  // runs on the main thread, inside the tick that starts the transition.
  // Last, so that a reservation is never left behind by a throw here. A
  // target may fill the buffer at once (a kept final frame); otherwise it
  // is filled later, into an ended transition's buffer.
  env_.Target->ReserveSnapshot(OldPicture, PicWidth, PicHeight);
  if (OldPicture.CapacityBytes() == 0) OldPicture = TheDriver().TakeSpare();
}

TTransThread::~TTransThread() {
  // A worker that never ran leaves its reservation: the target must not
  // fill this buffer after it is gone.
  try {
    if (!oldTaken_) env_.Target->ReleaseSnapshot(OldPicture);
  } catch (...) {
  }
}

void TTransThread::TakeOldPicture() {
  if (oldTaken_) return;
  oldTaken_ = true;
  env_.Target->TakeSnapshot(OldPicture, PicWidth, PicHeight);
}

void TTransThread::Execute() {
  TransState& t = Trans();
  try {
    TakeOldPicture();
    PrepareWork();
    if (EffectNo < 0 || EffectNo > kEffectCount) EffectNo = Rng().Next(kEffectCount) + 1;
    if (EffectNo == 0) {
      env_.Invoker->Invoke([this] { CopyWholePicture(*env_.Target, NewPicture, PicWidth, PicHeight); });
      t.TransitionBusy = false;
    }
    if (const EffectInfo* info = FindEffect(EffectNo)) {
      // The families divide by the step count; with none there is no effect
      // to show (the division would otherwise kill the process).
      if (Steps() <= 0) throw std::domain_error("no transition steps");
      RunFrames(*FramesFor(info->Family, info->SubIndex));
    }
    if (!t.SkipFinalFrame) {
      Publish(PublishKind::Final, SizeRect(PicWidth, PicHeight), SizeRect(PicWidth, PicHeight));
      env_.Target->KeepShownFrame(NewPicture);
    }
  } catch (...) {
    // The worker swallows every error: the screen keeps the last frame.
  }
  // Only this thread's own reference is cleared: a transition started as soon
  // as Busy dropped must keep its entry.
  TTransThread* self = this;
  t.CurrentTransition.compare_exchange_strong(self, nullptr);
  t.TransitionBusy = false;
  TheDriver().GiveSpare(std::move(NewPicture));
  TheDriver().GiveSpare(std::move(OldPicture));
  TheDriver().GiveSpare(std::move(WorkBuffer));
  NewPicture = Bitmap32();
  OldPicture = Bitmap32();
  WorkBuffer = Bitmap32();
}

// A spare buffer where there is one large enough, rather than a fresh one,
// which would be faulted in page by page while the first frame is drawn. A
// spare needs no clearing: every family writes the pixels of the work buffer
// that it publishes (region frames start from a copy of the old picture).
void TTransThread::PrepareWork() {
  Bitmap32 spare = TheDriver().TakeSpare();
  const size_t bytes = static_cast<size_t>(std::max(PicWidth, 0)) * static_cast<size_t>(std::max(PicHeight, 0)) * sizeof(Pixel);
  if (bytes > 0 && spare.CapacityBytes() >= bytes) {
    spare.SetSizeUninit(PicWidth, PicHeight);
    WorkBuffer = std::move(spare);
    return;
  }
  TheDriver().GiveSpare(std::move(spare));
  WorkBuffer.SetSize(PicWidth, PicHeight);
}

EffectFramesPtr TTransThread::FramesFor(EffectFamily family, int sub) {
  const int w = PicWidth, h = PicHeight, n = Steps();
  const FramePictures pictures{NewPicture, OldPicture, WorkBuffer};
  switch (family) {
    case EffectFamily::Slide: return SlideFrames(sub, w, h, n, NewPicture, OldPicture);
    case EffectFamily::Unfold: return UnfoldFrames(sub, w, h, n, NewPicture);
    case EffectFamily::LineDrop: return LineDropFrames(sub, w, h, n, NewPicture);
    case EffectFamily::BoxOut: return BoxOutFrames(w, h, n);
    case EffectFamily::BoxIn: return BoxInFrames(w, h, n, pictures);
    case EffectFamily::Ellipse: return EllipseFrames(sub, w, h, n, pictures);
    case EffectFamily::Shape: return ShapeFrames(sub, w, h, n, pictures);
    case EffectFamily::RandomWipe: return RandomWipeFrames(sub, w, h, n, pictures, Rng());
    case EffectFamily::Sweep: return SweepFrames(sub, w, h, n);
    case EffectFamily::Zoom: return ZoomFrames(sub, w, h, n, NewPicture, WorkBuffer);
    case EffectFamily::Fade: return FadeFrames(sub, n, pictures);
  }
  return NewRectFrames({});
}

// A frame that starts when the next one is already due is drawn (the
// effect's state moves on every step) but not shown, and the pause after it
// ends when the schedule, rather than the frame, asks: the transition then
// lasts its designed time however slow the screen. A shown frame whose
// publications overrun into the next frame's time shows the rest of them at
// once, when it ends. On a clock that never falls behind (the trace's
// virtual clock) every publication is shown and every pause kept exactly as
// before.
void TTransThread::RunFrames(EffectFrames& frames) {
  const FramePacing pacing = frames.Pacing();
  const int count = frames.FrameCount();
  workRedrawn_ = frames.RedrawsWork();
  // Whatever a hold left unshown is shown when the frames end, by any path.
  struct HeldFlush {
    TTransThread& t;
    ~HeldFlush() {
      try {
        t.nextFrame_ = 0;
        t.ShowFrames(true);
        t.env_.Target->ShowHeld(*t.env_.Invoker);
      } catch (...) {
      }
    }
  } flush{*this};
  firstTick_ = env_.Clk->TickCount();
  for (int k = 0; k < count; ++k) {
    if (pacing == FramePacing::StopBeforeFrame && Aborted()) return;
    FrameStart();
    nextFrame_ = k + 1;
    ShowFrames(k + 1 == count || !FrameDue(firstTick_, nextFrame_));  // the last frame is always shown
    if (pacing == FramePacing::StopBeforeDrawing && Aborted()) return;
    frames.DrawFrame(k, *this);
    if (heldInFrame_) {
      heldInFrame_ = false;
      ShowFrames(true);
      env_.Target->ShowHeld(*env_.Invoker);
    }
    if (env_.Observer) env_.Observer->OnFrameDrawn();
    // Only StopBeforeFrame pauses after its last frame.
    if (pacing != FramePacing::StopBeforeFrame && k + 1 == count) return;
    if (pacing == FramePacing::StopAfterDrawing && Aborted()) return;
    WaitForFrame(firstTick_, k + 1);
  }
}

void TTransThread::ShowFrames(bool show) {
  if (show == frameShown_) return;
  frameShown_ = show;
  env_.Target->HoldPresentation(!show);
}

bool TTransThread::FrameDue(uint32_t first, int frame) {
  if (Delay <= 0 || frame <= 0) return false;
  // Signed 32-bit difference, as in the wait.
  const int32_t elapsed = static_cast<int32_t>(env_.Clk->TickCount() - first);
  return static_cast<int64_t>(elapsed) >= static_cast<int64_t>(frame) * Delay;
}

void TTransThread::WaitForFrame(uint32_t first, int frame) {
  Clock& clk = *env_.Clk;
  const uint32_t nap = static_cast<uint32_t>(std::clamp(Delay, 0, 1));
  const int64_t delay = Delay;
  for (;;) {
    clk.Sleep(nap);
    // Signed 32-bit difference: a wrap of the tick counter cannot stall us.
    const int32_t diff = static_cast<int32_t>(clk.TickCount() - Trans().FrameStartTick.load());
    if (std::llabs(static_cast<int64_t>(diff)) >= delay || FrameDue(first, frame) || Aborted()) return;
  }
}

void TTransThread::Publish(PublishKind kind, const Rect& src, const Rect& dst) { PublishTo(kind, src, dst, nullptr); }

void TTransThread::PublishWorkChanged(const Rect& whole, const Region& changed) {
  PublishTo(PublishKind::Work, whole, whole, &changed);
}

void TTransThread::PublishTo(PublishKind kind, const Rect& src, const Rect& dst, const Region* changed) {
  const Bitmap32& source = kind == PublishKind::Old ? OldPicture : kind == PublishKind::Work ? WorkBuffer : NewPicture;
  if (env_.Observer) env_.Observer->OnPublish(kind, src, dst);
  if (frameShown_ && kind != PublishKind::Final && FrameDue(firstTick_, nextFrame_)) {
    heldInFrame_ = true;
    ShowFrames(false);
  }
  const Rect whole = WorkBuffer.BoundsRect();
  const bool wholeWork = kind == PublishKind::Work && src == whole && dst == whole;
  // A buffer handed over comes back with other content, so it is never
  // on the screen afterwards.
  const bool onScreen = wholeWork && !workRedrawn_;
  if (wholeWork && workRedrawn_) {
    env_.Target->PublishFrame(*env_.Invoker, WorkBuffer);
  } else if (changed != nullptr && onScreen && workOnScreen_) {
    // Cleared first: should the target fail, the next frame goes whole.
    workOnScreen_ = false;
    env_.Target->PublishChanged(*env_.Invoker, WorkBuffer, changed->Clip(whole));
  } else {
    workOnScreen_ = false;
    env_.Target->Publish(*env_.Invoker, dst, source, src);
  }
  workOnScreen_ = onScreen;
  if (env_.Observer) env_.Observer->OnPublished();
}

void TransTarget::PublishFrame(MainThreadInvoker& invoker, Bitmap32& frame) {
  Publish(invoker, frame.BoundsRect(), frame, frame.BoundsRect());
}

void TransTarget::PublishChanged(MainThreadInvoker& invoker, const Bitmap32& frame, const Region& changed) {
  (void)changed;
  Publish(invoker, frame.BoundsRect(), frame, frame.BoundsRect());
}

void TransTarget::Publish(MainThreadInvoker& invoker, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) {
  // Everything the copy needs in one place: a lambda holding a single
  // reference fits std::function's inline buffer, so a publication does not
  // allocate (one capture per variable did, on every piece of every frame).
  struct Job {
    TransTarget& target;
    const Bitmap32& source;
    const Rect src, dst;
    std::exception_ptr error;  // travels back to the worker instead of into the invoker
  } job{*this, src, srcRect, dstRect, nullptr};
  invoker.Invoke([&job] {
    try {
      job.target.CopyRect(job.dst, job.source, job.src);
    } catch (...) {
      job.error = std::current_exception();
    }
  });
  if (job.error) std::rethrow_exception(job.error);
}

void TTransThread::FrameStart() {
  Trans().FrameStartTick = env_.Clk->TickCount();
  if (env_.Observer) env_.Observer->OnFrameStart();
}

void TTransThread::FrameWait() { WaitForFrame(0, 0); }

void CopyWholePicture(TransTarget& target, const Bitmap32& source, int w, int h) {
  try {
    target.CopyRect(SizeRect(w, h), source, SizeRect(w, h));
  } catch (...) {
  }
}

namespace {

// Picture is a const Bitmap32& (the worker gets a copy) or a Bitmap32&&
// (the worker takes it over).
template <class Picture>
void StartTransition(const TransEnv& env, Picture&& picture, int effectNo, int delay, int steps, bool wait,
                     std::function<void()> onTerminate) {
  TransState& t = Trans();
  Driver& driver = TheDriver();
  // A worker that has cleared Busy may still be posting its handler.
  driver.JoinWorker();

  env.Rng->Reseed();
  t.TransitionAbort = false;
  t.TransitionBusy = true;
  t.TransitionSteps = steps;

  if (effectNo == 0) {
    CopyWholePicture(*env.Target, picture, picture.Width(), picture.Height());
    t.TransitionBusy = false;
    return;
  }

  TTransThread* raw = nullptr;
  try {
    auto thread = std::make_unique<TTransThread>(effectNo, env, std::forward<Picture>(picture), delay);
    raw = thread.get();
    t.CurrentTransition = raw;
    auto done = std::make_shared<std::atomic<bool>>(false);
    MainThreadInvoker* invoker = env.Invoker;
    std::lock_guard lock(driver.workerMutex);
    // The handler travels with the worker, so it is in place before the
    // worker can end.
    driver.worker = std::thread([thread = std::move(thread), onTerminate = std::move(onTerminate), invoker,
                                 done]() mutable {
      thread->Execute();
      thread.reset();
      done->store(true);
      if (onTerminate) invoker->Post(std::move(onTerminate));
    });
    driver.workerDone = std::move(done);
    driver.workerInvoker = invoker;
  } catch (...) {
    // No worker: leave the driver idle so that the next transition can start.
    TTransThread* expected = raw;
    if (raw) t.CurrentTransition.compare_exchange_strong(expected, nullptr);
    t.TransitionBusy = false;
    throw;
  }

  if (wait) {
    while (t.TransitionBusy) {
      env.Invoker->ProcessPending();
      std::this_thread::yield();
    }
    driver.JoinWorker();
  }
}

}  // namespace

void RunTransition(const TransEnv& env, const Bitmap32& picture, int effectNo, int delay, int steps,
                   bool wait, std::function<void()> onTerminate) {
  StartTransition(env, picture, effectNo, delay, steps, wait, std::move(onTerminate));
}

void RunTransition(const TransEnv& env, Bitmap32&& picture, int effectNo, int delay, int steps, bool wait,
                   std::function<void()> onTerminate) {
  StartTransition(env, std::move(picture), effectNo, delay, steps, wait, std::move(onTerminate));
}

}  // namespace glimmer
