// What a transition needs from the world around it: the screen it draws on,
// the way to run a copy on the main thread, a clock and a random source.
#pragma once

#include <cstdint>
#include <functional>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"
#include "gfx/Region.h"
#include "platform/Clock.h"
#include "platform/MainThreadInvoker.h"
#include "platform/Random.h"

namespace glimmer {

class MainThreadInvoker;

// The on-screen surface. Called on the main thread only, except Publish.
class TransTarget {
 public:
  virtual ~TransTarget() = default;
  // Copies srcRect of src into dstRect of the screen, stretching when the
  // sizes differ (GDI CopyRect semantics: see StretchCopy).
  virtual void CopyRect(const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) = 0;
  // The pixels that the screen shows now in (0, 0, width, height); what lies
  // outside the screen reads as black.
  virtual void Snapshot(Bitmap32& out, int width, int height) = 0;
  // A transition's old picture, in halves so that starting a transition
  // copies nothing on the main thread: ReserveSnapshot (main thread, as the
  // transition starts) names the buffer; TakeSnapshot (worker, before its
  // first publication) fills it with what the screen showed at the
  // reservation; ReleaseSnapshot forgets a reservation never taken. These
  // defaults take the picture on the worker and so assume that the main
  // thread does not draw in between; a target that may be drawn on meanwhile
  // must fill the reserved buffer itself before such drawing.
  virtual void ReserveSnapshot(Bitmap32& out, int width, int height) { (void)out, (void)width, (void)height; }
  virtual void TakeSnapshot(Bitmap32& out, int width, int height) { Snapshot(out, width, height); }
  virtual void ReleaseSnapshot(const Bitmap32& out) { (void)out; }
  // A publication from the transition worker, called on the worker. This
  // one runs CopyRect on the main thread through the invoker and waits for
  // it; errors come back to the worker. A target may instead copy on the
  // worker and leave only the showing to the main thread, returning before
  // the pixels are on screen; it must then keep each publication intact
  // until it has been shown, and show them in order.
  virtual void Publish(MainThreadInvoker& invoker, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect);
  // A publication of all of frame at (0, 0), from a worker that redraws every
  // pixel of frame before it publishes it again. A target may take frame's
  // buffer over as its screen and give back, in frame, a buffer of the same
  // size with any content: the frame then costs no copy. This one publishes
  // a copy through Publish.
  virtual void PublishFrame(MainThreadInvoker& invoker, Bitmap32& frame);
  // A publication of all of frame at (0, 0) that differs from the screen
  // only inside `changed`: the worker published frame whole last time and
  // has changed no other pixel of it since. A target whose screen nothing
  // else has changed meanwhile may copy and show that part alone (its
  // pixels, not its bounding box). This one publishes all of frame through
  // Publish.
  virtual void PublishChanged(MainThreadInvoker& invoker, const Bitmap32& frame, const Region& changed);
  // From the worker after its last publication, the final frame, which frame
  // holds. A target may keep it as the next transition's old picture, so
  // that ReserveSnapshot needs no copy while the screen stays as it is; it
  // then gives back, in frame, a buffer with any content.
  virtual void KeepShownFrame(Bitmap32& frame) { (void)frame; }
  // From the worker, for the frames of a transition that has fallen behind
  // its clock: while held, publications change the screen as always but are
  // not shown; the first publication after the hold ends shows what they
  // changed as well, so that the screen never shows a state the unheld
  // sequence would not. A target that shows every publication ignores it.
  virtual void HoldPresentation(bool hold) { (void)hold; }
  // From the worker: shows at once whatever a hold has left unshown.
  virtual void ShowHeld(MainThreadInvoker& invoker) { (void)invoker; }
};

// Sees every frame start and publication of a running transition: the trace
// tool and the tests use it. Called on the worker thread.
enum class PublishKind { New, Old, Work, Final };
class TransObserver {
 public:
  virtual ~TransObserver() = default;
  virtual void OnFrameStart() {}
  virtual void OnPublish(PublishKind kind, const Rect& src, const Rect& dst) { (void)kind, (void)src, (void)dst; }
  // The target has taken the publication just announced by OnPublish.
  virtual void OnPublished() {}
  // The frame begun by the last OnFrameStart is drawn and published; the
  // pause before the next one follows.
  virtual void OnFrameDrawn() {}
  // A slide put on screen without a transition (the first one); called on
  // the main thread.
  virtual void OnShownDirectly() {}
  // A frame of the shown picture's pan and zoom starts (its own worker,
  // between transitions), periodMs after the one before unless late.
  virtual void OnDriftFrame(uint32_t periodMs) { (void)periodMs; }
  // A frame of the pan and zoom that still holds the start of its path,
  // until the screen keeps up with its frames.
  virtual void OnDriftHold() {}
  // The next slide's preparation (decoding, fitting, composition) starts or
  // has ended on the prefetch worker.
  virtual void OnSlidePreparation(bool started) { (void)started; }
};

struct TransEnv {
  TransTarget* Target = nullptr;
  MainThreadInvoker* Invoker = nullptr;
  Clock* Clk = nullptr;
  Random* Rng = nullptr;
  TransObserver* Observer = nullptr;  // optional
};

}  // namespace glimmer
