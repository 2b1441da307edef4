/*
 * Builds a slide in layers, each drawn over the one before: background, optional fill behind the
 * picture, the picture, then the caption. The order of the calls in ComposeSlide is therefore the
 * stacking order.
 */
#include "slides/SlideComposition.h"

#include "gfx/PixelMath.h"
#include "slides/Background.h"
#include "slides/FillBehind.h"
#include "slides/Fitting.h"
#include "slides/TextOverlay.h"

namespace glimmer {

void PaintBackground(Bitmap32& canvas, const BackgroundPaint& paint) {
  PaintGradient(canvas, paint.GradientCode, paint.Color1, canvas.BoundsRect(), paint.Color2);
  if (paint.Picture != nullptr)
    DrawBackgroundPicture(canvas, canvas.Width(), canvas.Height(), paint.PictureMode, *paint.Picture,
                          paint.PictureAlpha);
}

void ComposeSlide(const SlideDescription& slide, Bitmap32& frame) {
  const SlideBackground& bg = slide.Background;
  if (bg.Start != nullptr) {
    // A Start of the frame's own size overwrites every pixel, so clearing is needed only when the
    // sizes differ.
    if (!bg.Start->HasSize(frame.Width(), frame.Height())) frame.Clear();
    CopyRect(frame, 0, 0, *bg.Start, bg.Start->BoundsRect());
  } else {
    frame.Clear(bg.Fill.value_or(0));
  }
  if (bg.Paint) PaintBackground(frame, *bg.Paint);
  // Drawn before the picture, which then covers its target. A masked picture, or one that leaves
  // no bars, skips this step.
  if (slide.FillBehind && slide.Picture != nullptr && slide.Mask == nullptr &&
      LeavesBars(slide.Target, frame.Width(), frame.Height()))
    DrawFillBehind(frame, *slide.Picture);
  if (slide.Picture != nullptr) ComposePicture(*slide.Picture, frame, slide.Target, slide.Mask);
  DrawSlideCaption(frame, slide.Caption);
}

void DrawSlideCaption(Bitmap32& frame, const SlideCaption& c) {
  DrawTextOverlay(frame, c.Text, c.TextColor, c.BoxColor, c.Font, c.Size, c.Style, c.Margin, c.Position, c.NoBox,
                  c.LineByLine, c.Shadow, c.ScreenWidth, c.ScreenHeight);
}

}  // namespace glimmer
