#include "trans/FadeFamily.h"

#include <algorithm>

#include "gfx/PixelMath.h"
#include "gfx/PixelRows.h"
#include "trans/EffectFrames.h"
#include "trans/Pieces.h"

namespace glimmer {

int FadeStep(int n) {
  const int s = IDiv(765, n);
  return s == 0 ? 1 : s;
}

FadeLayer FadeLayerAt(int sub, int v) {
  if (sub == 2) {
    if (v < 127) return {false, 255 - 2 * v};
    return {true, std::min(255, 2 * v - 254)};
  }
  return {true, v};
}

void ComposeFadeFrame(int sub, int v, Bitmap32& work, const Bitmap32& oldPicture, const Bitmap32& newPicture) {
  const size_t count = static_cast<size_t>(work.Width()) * work.Height();
  const FadeLayer layer = FadeLayerAt(sub, v);
  if (sub == 2) {
    // Clear, then blend one picture over the black frame: done in one pass.
    if (layer.Opacity <= 0)
      work.Clear();
    else
      MixOverBlackRow(work.Bits(), (layer.NewPicture ? newPicture : oldPicture).Bits(), count, layer.Opacity);
    return;
  }
  // Copy the old picture, then blend the new one over it: one pass as well.
  MixOpaqueRow(work.Bits(), newPicture.Bits(), oldPicture.Bits(), count, layer.Opacity);
}

namespace {

class FadeEffectFrames : public EffectFrames {
 public:
  FadeEffectFrames(int sub, int n, const FramePictures& pictures) : sub_(sub), step_(FadeStep(n)), p_(pictures) {
    // The blends ignore the pictures' alpha bytes; only the final frame, a
    // plain copy of the new picture, needs them set.
    MakeOpaque(p_.New);
  }
  FramePacing Pacing() const override { return FramePacing::StopBeforeFrame; }
  bool RedrawsWork() const override { return true; }
  // Frame values step, 2 step, ... below 255.
  int FrameCount() const override { return 254 / step_; }
  void DrawFrame(int k, FrameSink& sink) override {
    if (!sink.FrameShown()) return;
    ComposeFadeFrame(sub_, (k + 1) * step_, p_.Work, p_.Old, p_.New);
    sink.Publish(PublishKind::Work, p_.Work.BoundsRect(), p_.Work.BoundsRect());
  }

 private:
  int sub_, step_;
  FramePictures p_;
};

}  // namespace

EffectFramesPtr FadeFrames(int sub, int n, const FramePictures& pictures) {
  return std::make_unique<FadeEffectFrames>(sub, n, pictures);
}

}  // namespace glimmer
