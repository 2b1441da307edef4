// The slide loader of TSSWindow: one package item to the screen.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "app/SaverMain.h"
#include "app/PicturePreparation.h"
#include "gfx/PixelMath.h"
#include "gfx/ImageCodec.h"
#include "package/ItemExtraction.h"
#include "package/TempFolder.h"
#include "package/Windows1252.h"
#include "platform/Trace.h"
#include "slides/Background.h"
#include "slides/Fitting.h"
#include "slides/SlideComposition.h"
#include "trans/TransThread.h"

namespace glimmer {

int TransitionSteps(int windowWidth, int effectSpeed) {
  const int speed = std::clamp(effectSpeed, 1, 10);
  if (windowWidth == 800) return SpeedSteps800[speed - 1];
  if (windowWidth == 1024) return SpeedSteps1024[speed - 1];
  return ((windowWidth / speed) / 4) * 4;
}

int TSSWindow::RandomEffect(const std::string& selection) {
  if (selection.empty()) return 0;
  const int position = platform_.Rng.Next(static_cast<int>(selection.size()));
  return static_cast<unsigned char>(selection[static_cast<size_t>(position)]);
}

void TSSWindow::CopyDesktop(Bitmap32& canvas) {
  platform_.Desktop.CopyDesktop(canvas, form_.ScreenWidth(), form_.ScreenHeight());
}

BackgroundPaint TSSWindow::BackgroundNow() const {
  const PackageTrailer& t = Trailer();
  return BackgroundPaint{GradientStyleTable(t.GradientStyle), t.BackgroundColor1, t.BackgroundColor2,
                         BackgroundPicture.get(), t.BackgroundPictureMode,
                         PictureDrawsWithAlpha(t.BackgroundExt.Text())};
}

void TSSWindow::PaintBackground(Bitmap32& target) {
  WaitForBackground();
  glimmer::PaintBackground(target, BackgroundNow());
}

TransEnv TSSWindow::MakeTransEnv(TImage32& target) {
  TransEnv env;
  env.Target = &target;
  env.Invoker = context_.Invoker;
  env.Clk = &platform_.Clk;
  env.Rng = &platform_.Rng;
  env.Observer = FrameLogger.get();
  return env;
}

void TSSWindow::LoadMask(int index, Bitmap32& mask) { mask = LoadMaskPicture(context_.ExePath, Data.Pkg, index); }

int TSSWindow::ItemStretch(int index) const {
  const ImageEntry& entry = Data.Pkg.Images.at(static_cast<size_t>(index));
  return entry.ItemStretch != -1 ? entry.ItemStretch : Data.Settings.Stretch;
}

void TSSWindow::PrefetchNext() {
  nextSlide_.reset();
  if (!Pictures || PreviewActive || Counter < 0 || Counter >= ImageCount()) return;
  if (MemImages[static_cast<size_t>(Counter)].Failed) return;
  if (KindOfExt(Data.Pkg.Images[static_cast<size_t>(Counter)].Ext.Text()) != ItemKind::Picture) return;
  nextSlide_ = PlanSlide(Counter);
  if (auto cached = Pictures->FindFitting(Counter, nextSlide_->Stretch)) PlaceSlide(*nextSlide_, *cached);
  StartNextSlide();
}

bool TSSWindow::NextStillPreparing() { return Pictures && !PreviewActive && Pictures->Preparing(Counter); }

SlidePlan TSSWindow::PlanSlide(int index) {
  PackageTrailer& trailer = Data.Pkg.Trailer;
  SlidePlan plan;
  plan.Index = index;
  if (trailer.RenewBackground) {
    RenewBackgroundColours();
    plan.RenewBackground = true;
  }
  plan.Stretch = ItemStretch(index);
  plan.FillBehind = Photos.FillBehind;
  plan.KeepPlain = Photos.PanZoom > 0;
  plan.FrameWidth = form_.ClientWidth();
  plan.FrameHeight = form_.ClientHeight();
  plan.Background = BackgroundNow();
  plan.Background.Picture = nullptr;  // the worker paints with its own copy
  const ImageEntry& entry = Data.Pkg.Images.at(static_cast<size_t>(index));
  plan.Caption = SlideCaption{Windows1252ToUtf8(entry.Text.Text()),
                              entry.TextColor,
                              entry.TextBackColor,
                              Windows1252ToUtf8(entry.TextFont.Text()),
                              entry.TextSize,
                              entry.TextStyle,
                              entry.TextMargin,
                              entry.TextPosition,
                              entry.TextTransparent != 0,
                              entry.TextMultiLine != 0,
                              entry.TextShadow != 0,
                              form_.ScreenWidth(),
                              form_.ScreenHeight()};
  // The image control takes the frame's copy when it has the frame's size.
  plan.WantCopy = form_.Image32().Bitmap.HasSize(plan.FrameWidth, plan.FrameHeight) ||
                  (MultiMonitor && SecondImage32 != nullptr &&
                   SecondImage32->Bitmap.HasSize(plan.FrameWidth, plan.FrameHeight));
  return plan;
}

void TSSWindow::RenewBackgroundColours() {
  PackageTrailer& trailer = Data.Pkg.Trailer;
  Random& rng = platform_.Rng;
  if (trailer.RandomColors) {
    trailer.BackgroundColor1 = RandomColor(rng);
    trailer.BackgroundColor2 = RandomColor(rng);
  }
  if (trailer.RandomGradient) trailer.GradientStyle = rng.Next(8) + 1;
}

void TSSWindow::PlaceSlide(SlidePlan& plan, const PreparedPicture& picture) {
  plan.Target = PictureTargetRect(plan.Stretch, plan.FrameWidth, plan.FrameHeight, picture.NaturalWidth(),
                                  picture.NaturalHeight(), platform_.Rng);
}

void TSSWindow::StartNextSlide() {
  std::function<void()> done;
  MainThreadInvoker* invoker = context_.Invoker;
  if (invoker != nullptr && !nextSlide_->Target && PlacementDraws(nextSlide_->Stretch)) {
    // The place is drawn on the main thread as soon as the picture's size
    // is known; the composition then goes back to the worker.
    std::weak_ptr<bool> alive = alive_;
    done = [this, alive, invoker] {
      invoker->Post([this, alive] {
        auto token = alive.lock();
        if (token && *token) NextSlidePrepared();
      });
    };
  }
  Pictures->PrepareSlide(*nextSlide_, std::move(done));
}

void TSSWindow::NextSlidePrepared() {
  if (closed_ || !nextSlide_ || nextSlide_->Target) return;
  std::shared_ptr<const PreparedPicture> picture = Pictures->Unplaced(nextSlide_->Index);
  if (!picture) return;
  PlaceSlide(*nextSlide_, *picture);
  StartNextSlide();
}

PreparedSlide TSSWindow::TakeSlide(int index) {
  SlidePlan plan;
  if (nextSlide_ && nextSlide_->Index == index) {
    plan = std::move(*nextSlide_);
    nextSlide_.reset();
  } else {
    plan = PlanSlide(index);
  }
  if (plan.FrameWidth != form_.ClientWidth() || plan.FrameHeight != form_.ClientHeight()) {
    plan.FrameWidth = form_.ClientWidth();
    plan.FrameHeight = form_.ClientHeight();
    plan.Target.reset();  // placed for a frame of another size
  }
  std::optional<PreparedSlide> slide = Pictures->TakeSlide(index, plan.Stretch);
  if (slide && slide->Composed()) return std::move(*slide);
  std::shared_ptr<const PreparedPicture> picture = slide ? slide->Picture : Pictures->Get(index, plan.Stretch);
  if (!plan.Target) PlaceSlide(plan, *picture);
  // BackgroundBitmap has the plan's paint unless the plan renewed it.
  WaitForBackground();
  return Pictures->ComposeNow(plan, picture, &BackgroundBitmap);
}

void TSSWindow::ShowPicture(int index) {
  PreparedSlide slide = TakeSlide(index);
  Pictures->WaitForWarmed();  // before the image control's bitmap is written
  Bitmap32& frame = slide.Frame;
  CurrentPicture = index;
  CurrentItem = index;
  ShowOnPrimary = MultiMonitor ? !ShowOnPrimary : true;
  TImage32* target = &form_.Image32();
  if (!ShowOnPrimary && SecondImage32 != nullptr) target = SecondImage32;
  shownOn_ = target;
  ++picturesShown_;
  driftPlain_ = std::move(slide.Plain);
  driftCaption_ = std::move(slide.Caption);
  if (!slide.Copy.Empty() && target->Bitmap.HasSize(frame.Width(), frame.Height())) {
    std::swap(target->Bitmap, slide.Copy);  // the worker made it: no copy here
  } else {
    target->BeginUpdate();
    glimmer::CopyRect(target->Bitmap, 0, 0, frame, frame.BoundsRect());
    target->EndUpdate();
  }
  Pictures->GiveBuffer(std::move(slide.Copy));
  if (ShowDirectly) {
    // The composed frame becomes the screen; the screen's buffer goes on.
    ShowFrameDirectly(frame, true);
    Pictures->GiveBuffer(std::move(frame));
    StartPanZoom();
  } else {
    const int steps = TransitionSteps(form_.Bounds().Width(), Data.Settings.EffectSpeed);
    driftPending_ = true;
    // The frame goes to the worker as it is; its buffers come back to the next slide.
    RunTransition(MakeTransEnv(*target), std::move(frame), RandomEffect(Data.Settings.Effect), 9, steps, false,
                  GuardedRestartTimer());
    // Effect 0 copies at once and calls no handler: the drift starts now.
    if (!Trans().TransitionBusy.load() && driftPending_) {
      driftPending_ = false;
      StartPanZoom();
    }
  }
}

void TSSWindow::LoadImage(int index, bool fromDesktop) {
  // Whatever comes next draws on the screen: the drift ends where it is.
  Drift.Stop();
  driftPending_ = false;
  const bool known = index >= 0 && static_cast<size_t>(index) < MemImages.size();
  // A still picture comes composed (on the worker when it was planned
  // ahead); anything else is shown on the background.
  const bool picture = known && !fromDesktop && !MemImages[static_cast<size_t>(index)].Failed &&
                       KindOfExt(Data.Pkg.Images.at(static_cast<size_t>(index)).Ext.Text()) == ItemKind::Picture;
  Bitmap32* frame = nullptr;
  if (!picture) {
    Pictures->WaitForWarmed();  // the image control's bitmap may be written
    if (Trailer().RenewBackground) {
      RenewBackgroundColours();
      PaintBackground(BackgroundBitmap);
    }
    frame = &BackgroundFrame();
    if (fromDesktop) {
      CopyDesktop(*frame);
      glimmer::CopyRect(form_.Image32().Bitmap, 0, 0, *frame, frame->BoundsRect());
    }
    if (!known || MemImages[static_cast<size_t>(index)].Failed) return;
  }
  try {
    if (picture) {
      ShowPicture(index);
    } else {
      ShowOnBackground(index, *frame);
    }
  } catch (const ItemFailure& e) {
    ItemFailed(index, e.what());
    if (!fromDesktop) ShowBackgroundDirectly();
    return;
  } catch (...) {
    // Skipped without a word (a picture that does not decode, out of
    // memory) and tried again when it next comes up.
    if (!fromDesktop) ShowBackgroundDirectly();
    return;
  }
  ShowDirectly = false;
}

void TSSWindow::ItemFailed(int index, const std::string& why) {
  // Never extracted again in this run; with nothing left that can be, the
  // package is as good as broken.
  Trace(std::string("item ") + std::to_string(index) + " skipped for good: " + why);
  MemImages[static_cast<size_t>(index)].Failed = true;
  if (std::all_of(MemImages.begin(), MemImages.end(), [](const MemImage& m) { return m.Failed; })) {
    ShowBrokenPackage(Windows1252ToUtf8(Data.Pkg.Title()));
  }
}

Bitmap32& TSSWindow::BackgroundFrame() {
  // The frame buffer is reused from slide to slide; the background covers it.
  Bitmap32& frame = Pictures->Frame(form_.ClientWidth(), form_.ClientHeight());
  WaitForBackground();
  SlideDescription background;
  background.Background.Start = &BackgroundBitmap;
  ComposeSlide(background, frame);
  return frame;
}

void TSSWindow::ShowBackgroundDirectly() {
  // Nothing shown yet: the saver's background rather than the bare window.
  if (!ShowDirectly || startFailed_ || closed_) return;
  try {
    ShowFrameDirectly(BackgroundFrame());
  } catch (...) {
    // Only a courtesy: the window's own colour stays.
  }
}

void TSSWindow::ShowFrameDirectly(Bitmap32& frame, bool take) {
  // The second screen first: the main one may take the frame's buffer.
  if (MultiMonitor && SecondImage32 != nullptr) {
    SecondImage32->CopyRect(frame.BoundsRect(), frame, frame.BoundsRect());
    glimmer::CopyRect(SecondImage32->Bitmap, 0, 0, frame, frame.BoundsRect());
  }
  if (take) {
    form_.Image32().ShowFrame(frame);
  } else {
    form_.Image32().CopyRect(frame.BoundsRect(), frame, frame.BoundsRect());
  }
  if (FrameLogger) FrameLogger->OnShownDirectly();
}

void TSSWindow::ShowOnBackground(int index, Bitmap32& frame) {
  const ImageEntry& entry = Data.Pkg.Images.at(static_cast<size_t>(index));
  const int stretch = ItemStretch(index);
  const ItemKind kind = KindOfExt(entry.Ext.Text());
  if (kind == ItemKind::Picture) {
    // Shown from the desktop: the picture itself comes at the next tick; an
    // item that cannot even be extracted is dropped now.
    if (!Pictures->Cached(index)) {
      std::optional<std::string> path = ExtractImageItem(context_.ExePath, Data.Pkg, index);
      if (!path) throw ItemFailure("item cannot be extracted");
      TempFile file(*path);
    }
    if (ShowDirectly) {
      ShowFrameDirectly(frame);
    } else {
      const int steps = TransitionSteps(form_.Bounds().Width(), Data.Settings.EffectSpeed);
      RunTransition(MakeTransEnv(form_.Image32()), std::move(frame), RandomEffect(Data.Settings.Effect), 9, steps,
                    false, GuardedRestartTimer());
    }
    return;
  }
  // The extracted file goes with any error; a movie plays from it.
  std::optional<std::string> path = ExtractImageItem(context_.ExePath, Data.Pkg, index);
  if (!path) throw ItemFailure("item cannot be extracted");
  TempFile file(*path);
  // The background goes on screen behind the movie panel.
  glimmer::CopyRect(form_.Image32().Bitmap, 0, 0, frame, frame.BoundsRect());
  form_.Image32().Repaint();
  if (MultiMonitor && SecondImage32 != nullptr) {
    glimmer::CopyRect(SecondImage32->Bitmap, 0, 0, frame, frame.BoundsRect());
    SecondImage32->Repaint();
  }
  if (kind == ItemKind::Video) {
    try {
      movies_->PlayVideo(file.Path(), stretch, frame.Width(), frame.Height());
    } catch (...) {
      music_->ResumeAfterVideo();  // the music was closed for the video
      throw;
    }
    // A device that refused the file at once has ended the video already
    // (and moved the music on): the item is skipped.
    if (!movies_->VideoPlaying()) throw MediaError("the video cannot be opened");
  } else {
    flash_->PlayFlash(file.Path(), stretch, frame.Width(), frame.Height(),
                      Data.Pkg.Images[static_cast<size_t>(index)].Duration);
  }
  file.Keep();  // the movie plays from it; its panel removes it
  CurrentPicture = -1;
  CurrentItem = index;
  Data.Settings.DesktopStart = false;
}

}  // namespace glimmer
