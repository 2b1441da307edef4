// The contract between a transition family and the driver's frame loop.
//
// A family supplies geometry and drawing only: how many frames its effect
// has, what frame k draws into the work buffer and which rectangles it
// publishes. The driver's loop (TTransThread::RunFrames) owns the rest:
// frame timing, the pause between frames, abort, the final full frame and
// the copies to the screen.
#pragma once

#include <memory>
#include <vector>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"
#include "gfx/Region.h"
#include "platform/Random.h"
#include "trans/TransEnv.h"

namespace glimmer {

// Receives a frame's publications: copy `src` of the named picture (New,
// Old or Work) to `dst` of the screen.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Publish(PublishKind picture, const Rect& src, const Rect& dst) = 0;
  // Publish(Work, whole, whole) for a work buffer that, since its last
  // publication, changed only inside `changed`.
  virtual void PublishWorkChanged(const Rect& whole, const Region& changed) {
    (void)changed;
    Publish(PublishKind::Work, whole, whole);
  }
  // False for a frame that will not be shown because the transition is
  // behind its clock: its publications still change the screen, unseen. A
  // family whose frames each redraw and publish the whole picture may then
  // skip the frame altogether, as the next one covers it.
  virtual bool FrameShown() const { return true; }
};

// Where in a frame a pending abort is noticed. Each family keeps the order
// its effects have always had, so that an abort shows exactly the frames it
// showed before.
enum class FramePacing {
  // Start, draw; end after the last frame or on an abort; else pause.
  StopAfterDrawing,
  // Start; end on an abort before drawing; draw; end after the last frame;
  // else pause.
  StopBeforeDrawing,
  // End on an abort before starting a frame; start, draw, pause (after the
  // last frame too).
  StopBeforeFrame,
};

// The pictures of one running transition, all of the same size. Fades make
// the new picture opaque, so the final frame shows what they blended.
struct FramePictures {
  Bitmap32& New;
  const Bitmap32& Old;
  Bitmap32& Work;
};

// One running effect. DrawFrame is called for k = 0, 1, ... in order, each
// frame once, until FrameCount or an abort.
class EffectFrames {
 public:
  virtual ~EffectFrames() = default;
  virtual FramePacing Pacing() const = 0;
  virtual int FrameCount() const = 0;
  virtual void DrawFrame(int k, FrameSink& sink) = 0;
  // True when every DrawFrame writes each pixel of the work buffer before it
  // publishes the buffer: a publication may then exchange the buffer for one
  // with other content instead of copying it.
  virtual bool RedrawsWork() const { return false; }
};

using EffectFramesPtr = std::unique_ptr<EffectFrames>;

// Frames that each publish one rectangle of the new picture in place,
// stopping before a frame on an abort.
EffectFramesPtr NewRectFrames(std::vector<Rect> rects);

// The frames of the region families: the work buffer starts as the old
// picture; each frame copies the new picture through a region into it and
// publishes the whole buffer.
class RegionFrames : public EffectFrames {
 public:
  FramePacing Pacing() const override { return FramePacing::StopBeforeFrame; }

 protected:
  explicit RegionFrames(const FramePictures& pictures);
  // Copies through r and publishes (telling the sink what changed).
  void Show(const Region& r, FrameSink& sink);
  // The same for regions that grow frame by frame: copies are never undone
  // and nothing else draws into the work buffer, so the pixels revealed by
  // earlier frames already hold the new picture, and only the part of r not
  // revealed yet is copied.
  void ShowGrowing(const Region& r, FrameSink& sink);

 private:
  FramePictures p_;
  Region revealed_;
};

// The frames of each family for effect sub-index `sub`, a w x h picture and
// n steps (n > 0). Each takes only what its effects use.
EffectFramesPtr SlideFrames(int sub, int w, int h, int n, const Bitmap32& newPicture, const Bitmap32& oldPicture);
EffectFramesPtr UnfoldFrames(int sub, int w, int h, int n, const Bitmap32& newPicture);
EffectFramesPtr LineDropFrames(int sub, int w, int h, int n, const Bitmap32& newPicture);
EffectFramesPtr BoxOutFrames(int w, int h, int n);
EffectFramesPtr BoxInFrames(int w, int h, int n, const FramePictures& pictures);
EffectFramesPtr EllipseFrames(int sub, int w, int h, int n, const FramePictures& pictures);
EffectFramesPtr ShapeFrames(int sub, int w, int h, int n, const FramePictures& pictures);
EffectFramesPtr RandomWipeFrames(int sub, int w, int h, int n, const FramePictures& pictures, Random& rng);
EffectFramesPtr SweepFrames(int sub, int w, int h, int n);
EffectFramesPtr ZoomFrames(int sub, int w, int h, int n, const Bitmap32& newPicture, Bitmap32& work);
EffectFramesPtr FadeFrames(int sub, int n, const FramePictures& pictures);

}  // namespace glimmer
