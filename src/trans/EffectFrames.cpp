/*
 * Supplies two ready-made kinds of frames: one publishes rectangles straight from the new picture,
 * the other reveals the new picture in the work buffer through regions.
 */
#include "trans/EffectFrames.h"

#include <utility>

namespace glimmer {

namespace {

class RectFrames : public EffectFrames {
 public:
  explicit RectFrames(std::vector<Rect> rects) : rects_(std::move(rects)) {}
  FramePacing Pacing() const override { return FramePacing::StopBeforeFrame; }
  int FrameCount() const override { return static_cast<int>(rects_.size()); }
  void DrawFrame(int k, FrameSink& sink) override { sink.Publish(PublishKind::New, rects_[k], rects_[k]); }

 private:
  std::vector<Rect> rects_;
};

}  // namespace

RegionFrames::RegionFrames(const FramePictures& pictures) : p_(pictures) {
  CopyRect(p_.Work, 0, 0, p_.Old, p_.Old.BoundsRect());
}

void RegionFrames::Show(const Region& r, FrameSink& sink) {
  CopyThroughRegion(p_.Work, p_.New, r);
  sink.PublishWorkChanged(p_.Work.BoundsRect(), r);
}

void RegionFrames::ShowGrowing(const Region& r, FrameSink& sink) {
  // Stays empty when r is empty, so that frame still publishes but reports no change.
  Region fresh;
  if (!r.IsEmpty()) {
    // Has to come before the union below, after which no part of r would count as new.
    fresh = r.Subtract(revealed_);
    CopyThroughRegion(p_.Work, p_.New, fresh);
    revealed_ = revealed_.Union(r);
  }
  sink.PublishWorkChanged(p_.Work.BoundsRect(), fresh);
}

EffectFramesPtr NewRectFrames(std::vector<Rect> rects) { return std::make_unique<RectFrames>(std::move(rects)); }

}  // namespace glimmer
