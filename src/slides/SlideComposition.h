// One still slide composed into one frame: the background (a painted
// gradient with its picture, a frame to start from, or a plain fill), the
// picture placed in its target rectangle through its mask, and the caption.
// The player and the tool's render-slide both compose here. Everything is
// decided beforehand (placement, colours), so composition draws no random
// value and touches only its arguments: it may run on any thread.
#pragma once

#include <optional>
#include <string>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer {

// The painted background: a gradient over the whole canvas, then the
// background picture (if any) in its mode.
struct BackgroundPaint {
  int GradientCode = 0;  // a painter style code (GradientStyleTable)
  Color Color1 = 0;
  Color Color2 = 0;
  const Bitmap32* Picture = nullptr;
  int PictureMode = 0;
  bool PictureAlpha = true;
};

// Paints canvas whole; what the style leaves unpainted keeps its pixels.
void PaintBackground(Bitmap32& canvas, const BackgroundPaint& paint);

// Where the frame's pixels come from before the picture goes on: Start
// copied at (0, 0) (the rest cleared to 0 when it does not cover the frame),
// otherwise Fill; then Paint over the whole frame.
struct SlideBackground {
  const Bitmap32* Start = nullptr;
  std::optional<Pixel> Fill;
  std::optional<BackgroundPaint> Paint;
};

// A caption as the package stores it, its text in UTF-8. The screen size
// places it (0: the frame's).
struct SlideCaption {
  std::string Text;
  Color TextColor = 0xFFFFFF;
  Color BoxColor = 0;
  std::string Font;
  int Size = 12;
  int Style = 0;
  int Margin = 0;
  int Position = 5;
  bool NoBox = false;
  bool LineByLine = false;
  bool Shadow = false;
  int ScreenWidth = 0;
  int ScreenHeight = 0;
};

struct SlideDescription {
  SlideBackground Background;
  const Bitmap32* Picture = nullptr;  // drawn scaled into Target; none: background and caption only
  const Bitmap32* Mask = nullptr;
  Rect Target;
  SlideCaption Caption;  // an empty text draws none
  // The bars the picture leaves show it blurred and darkened (no mask).
  bool FillBehind = false;
};

// Draws only the caption onto frame (an empty text draws none).
void DrawSlideCaption(Bitmap32& frame, const SlideCaption& caption);

// Composes the slide into frame, which keeps its size; every pixel of it is
// written (its earlier contents do not matter).
void ComposeSlide(const SlideDescription& slide, Bitmap32& frame);

}  // namespace glimmer
