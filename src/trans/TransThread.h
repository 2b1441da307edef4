// The transition driver: TTransThread runs one effect on a worker thread and
// publishes every frame to the screen through the main thread.
//
// Each family supplies its effect's frames (EffectFrames.h), one source file
// per family; RunFrames is the one frame loop that paces, aborts and
// publishes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"
#include "trans/Catalogue.h"
#include "trans/EffectFrames.h"
#include "trans/TransEnv.h"

namespace glimmer {

class TTransThread;

// The driver's shared state (one per process, as the saver has one screen).
struct TransState {
  std::atomic<bool> TransitionBusy{false};
  std::atomic<bool> TransitionAbort{false};
  std::atomic<bool> SkipFinalFrame{false};
  std::atomic<TTransThread*> CurrentTransition{nullptr};
  std::atomic<int> TransitionSteps{64};
  std::atomic<uint32_t> FrameStartTick{0};
};
TransState& Trans();

class TTransThread : public FrameSink {
 public:
  // Runs on the caller's (main) thread: copies the picture and reserves the
  // target's snapshot; the old picture itself is taken on the worker
  // (TakeOldPicture), and so is the WorkBuffer (an ended transition's
  // buffer, or a zeroed one).
  TTransThread(int effectNo, const TransEnv& env, const Bitmap32& picture, int delay);
  // Takes the picture over instead of copying it.
  TTransThread(int effectNo, const TransEnv& env, Bitmap32&& picture, int delay);
  ~TTransThread() override;
  TTransThread(const TTransThread&) = delete;
  TTransThread& operator=(const TTransThread&) = delete;

  // The worker's body (old picture taken, random effect for numbers outside
  // 0..116, family dispatch, final frame, flags cleared). Never throws.
  void Execute();
  // Execute's first step: fills OldPicture with what the screen showed when
  // the transition started. Later calls do nothing.
  void TakeOldPicture();
  // Execute's second step: the WorkBuffer, an ended transition's buffer
  // when one is large enough, else a zeroed one.
  void PrepareWork();

  int Effect() const { return EffectNo; }
  int FrameDelay() const { return Delay; }
  int Width() const { return PicWidth; }
  int Height() const { return PicHeight; }
  const Bitmap32& NewPic() const { return NewPicture; }
  const Bitmap32& OldPic() const { return OldPicture; }
  const Bitmap32& Work() const { return WorkBuffer; }

  // Publication: copy src of the named bitmap (Final: the new picture) to
  // dst of the target, through the target's Publish.
  void Publish(PublishKind picture, const Rect& src, const Rect& dst) override;
  // Observed as the whole publication it stands for; the target is told
  // what changed when the screen holds the work buffer's last publication.
  void PublishWorkChanged(const Rect& whole, const Region& changed) override;
  bool FrameShown() const override { return frameShown_; }

  // The frame loop: runs every frame of `frames`, pacing them by Delay and
  // noticing an abort where the frames' pacing says. Frames that start behind
  // the schedule (frame k due k * Delay ms after the first) are drawn but
  // not shown.
  void RunFrames(EffectFrames& frames);

  // Frame pacing: FrameStart takes FrameStartTick; FrameWait polls with
  // Sleep(min(Delay, 1)) until Delay ms have passed or the abort flag is set.
  void FrameStart();
  void FrameWait();
  bool Aborted() const { return Trans().TransitionAbort.load(); }
  int Steps() const { return Trans().TransitionSteps.load(); }
  Random& Rng() { return *env_.Rng; }
  const TransEnv& Env() const { return env_; }

 private:
  EffectFramesPtr FramesFor(EffectFamily family, int sub);
  // Whether frame `frame` of a loop whose first frame started at tick
  // `first` is due already (never for frame 0: no schedule).
  bool FrameDue(uint32_t first, int frame);
  // FrameWait that also ends once frame `frame` is due; FrameWait is
  // WaitForFrame(0, 0).
  void WaitForFrame(uint32_t first, int frame);
  // Starts or stops holding back the publications from the screen.
  void ShowFrames(bool show);
  // Publish, with `changed` (when given) the part of a whole work buffer
  // publication that differs from the last one.
  void PublishTo(PublishKind kind, const Rect& src, const Rect& dst, const Region* changed);
  int EffectNo = 0;
  Bitmap32 NewPicture;
  Bitmap32 OldPicture;
  Bitmap32 WorkBuffer;
  int Delay = 0;
  int PicWidth = 0;
  int PicHeight = 0;
  bool oldTaken_ = false;
  bool workRedrawn_ = false;  // the running frames' RedrawsWork
  bool workOnScreen_ = false;  // the last publication was all of the work buffer
  // Frames behind the schedule: the tick of the first frame's start, the
  // frame due next (0: none, outside the frames), whether the running
  // frame's publications are shown, and whether they stopped being shown
  // within the frame.
  uint32_t firstTick_ = 0;
  int nextFrame_ = 0;
  bool frameShown_ = true;
  bool heldInFrame_ = false;
  TransEnv env_;
};

// Starts one transition (see the driver's documentation in Driver.cpp).
// onTerminate, when given, runs on the main thread (through the invoker's
// Post) after Execute has finished; it is attached before the worker starts.
// effectNo 0 copies the picture at once on the calling thread.
void RunTransition(const TransEnv& env, const Bitmap32& picture, int effectNo, int delay, int steps,
                   bool wait, std::function<void()> onTerminate = {});
// The same, handing the picture over to the worker instead of copying it (a
// screen-size copy less on the main thread); for effect 0 it is left as it was.
void RunTransition(const TransEnv& env, Bitmap32&& picture, int effectNo, int delay, int steps, bool wait,
                   std::function<void()> onTerminate = {});

// Main thread: waits until the last started worker has ended (processing the
// invoker's queue while its Execute still runs). Call before destroying what a
// transition's TransEnv points to.
void JoinTransitionWorker();

// A buffer left by an ended transition (its contents undefined), or an
// empty bitmap: for the next frame, so that a slide change reuses memory.
Bitmap32 TakeTransitionSpare();

// Copies (0,0,w,h) of source to (0,0,w,h) of target; swallows every error.
void CopyWholePicture(TransTarget& target, const Bitmap32& source, int w, int h);

}  // namespace glimmer
