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
#include "package/Windows1252.h"
#include "platform/Trace.h"
#include "slides/Background.h"
#include "slides/Filters.h"
#include "slides/Fitting.h"
#include "slides/TextOverlay.h"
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

void TSSWindow::PaintBackground(Bitmap32& target) {
  const PackageTrailer& t = Trailer();
  PaintGradient(target, GradientStyleTable(t.GradientStyle), t.BackgroundColor1,
                SizeRect(target.Width(), target.Height()), t.BackgroundColor2);
  if (BackgroundPicture)
    DrawBackgroundPicture(target, target.Width(), target.Height(), t.BackgroundPictureMode, *BackgroundPicture,
                          PictureDrawsWithAlpha(t.BackgroundExt.Text()));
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
  if (!Pictures || PreviewActive || Counter < 0 || Counter >= ImageCount()) return;
  if (MemImages[static_cast<size_t>(Counter)].Failed) return;
  if (KindOfExt(Data.Pkg.Images[static_cast<size_t>(Counter)].Ext.Text()) != ItemKind::Picture) return;
  Pictures->Prefetch(Counter, ItemStretch(Counter));
}

bool TSSWindow::NextStillPreparing() { return Pictures && !PreviewActive && Pictures->Preparing(Counter); }

void TSSWindow::LoadImage(int index, bool fromDesktop) {
  PackageTrailer& trailer = Data.Pkg.Trailer;
  Random& rng = platform_.Rng;
  if (trailer.RenewBackground) {
    if (trailer.RandomColors) {
      trailer.BackgroundColor1 = RandomColor(rng);
      trailer.BackgroundColor2 = RandomColor(rng);
    }
    if (trailer.RandomGradient) trailer.GradientStyle = rng.Next(8) + 1;
    PaintBackground(BackgroundBitmap);
  }
  // The frame buffer is reused from slide to slide; the background covers it.
  Bitmap32 scratch;
  Bitmap32& frame = Pictures ? Pictures->Frame(form_.ClientWidth(), form_.ClientHeight()) : scratch;
  if (!Pictures) frame.SetSizeUninit(form_.ClientWidth(), form_.ClientHeight());
  if (BackgroundBitmap.Width() != frame.Width() || BackgroundBitmap.Height() != frame.Height()) frame.Clear();
  glimmer::CopyRect(frame, 0, 0, BackgroundBitmap, BackgroundBitmap.BoundsRect());
  if (fromDesktop) {
    CopyDesktop(frame);
    glimmer::CopyRect(form_.Image32().Bitmap, 0, 0, frame, frame.BoundsRect());
  }
  if (index < 0 || static_cast<size_t>(index) >= MemImages.size() || MemImages[static_cast<size_t>(index)].Failed)
    return;
  MemImage& mem = MemImages[static_cast<size_t>(index)];
  try {
    const ImageEntry& entry = Data.Pkg.Images.at(static_cast<size_t>(index));
    const int stretch = ItemStretch(index);
    const std::string ext = entry.Ext.Text();
    const ItemKind kind = KindOfExt(ext);
    // The extracted file goes on every way out of here, except to a movie
    // that plays from it. A still picture to be drawn comes from
    // SlidePictures, which extracts it only when it is not cached.
    std::optional<TempFile> file;
    const bool drawn = kind == ItemKind::Picture && !fromDesktop;
    if (!drawn && !(kind == ItemKind::Picture && Pictures && Pictures->Cached(index))) {
      std::optional<std::string> path = ExtractImageItem(context_.ExePath, Data.Pkg, index);
      if (!path) throw ItemFailure("item cannot be extracted");
      file.emplace(*path);
    }
    if (kind != ItemKind::Picture) {
      // The background goes on screen behind the movie panel.
      glimmer::CopyRect(form_.Image32().Bitmap, 0, 0, frame, frame.BoundsRect());
      form_.Image32().Repaint();
      if (MultiMonitor && SecondImage32 != nullptr) {
        glimmer::CopyRect(SecondImage32->Bitmap, 0, 0, frame, frame.BoundsRect());
        SecondImage32->Repaint();
      }
      if (!file) throw ItemFailure("movie not extracted");
      if (kind == ItemKind::Video) {
        try {
          movies_->PlayVideo(file->Path(), stretch, frame.Width(), frame.Height());
        } catch (...) {
          music_->ResumeAfterVideo();  // the music was closed for the video
          throw;
        }
      } else {
        flash_->PlayFlash(file->Path(), stretch, frame.Width(), frame.Height(),
                          Data.Pkg.Images[static_cast<size_t>(index)].Duration);
      }
      file->Keep();  // the movie plays from it; its panel removes it
      CurrentPicture = -1;
      CurrentItem = index;
      Data.Settings.DesktopStart = false;
    } else {
      TImage32* target = &form_.Image32();
      if (!fromDesktop) {
        if (!Pictures) throw ItemFailure("no picture store");
        const std::shared_ptr<const PreparedPicture> picture = Pictures->Get(index, stretch);
        const Rect rect = PictureTargetRect(stretch, frame.Width(), frame.Height(), picture->NaturalWidth(),
                                            picture->NaturalHeight(), rng);
        ComposePicture(picture->Picture(), frame, rect, picture->Mask());
        CurrentPicture = index;
        CurrentItem = index;
        DrawItemCaption(frame, entry);
        ShowOnPrimary = MultiMonitor ? !ShowOnPrimary : true;
        if (!ShowOnPrimary && SecondImage32 != nullptr) target = SecondImage32;
        target->BeginUpdate();
        glimmer::CopyRect(target->Bitmap, 0, 0, frame, frame.BoundsRect());
        target->EndUpdate();
      }
      file.reset();
      if (ShowDirectly) {
        form_.Image32().CopyRect(frame.BoundsRect(), frame, frame.BoundsRect());
        if (FrameLogger) FrameLogger->OnShownDirectly();
        if (MultiMonitor && SecondImage32 != nullptr) {
          SecondImage32->CopyRect(frame.BoundsRect(), frame, frame.BoundsRect());
          glimmer::CopyRect(SecondImage32->Bitmap, 0, 0, frame, frame.BoundsRect());
        }
      } else {
        const int steps = TransitionSteps(form_.Bounds().Width(), Data.Settings.EffectSpeed);
        // The frame goes to the worker as it is; the next slide gets a fresh one.
        RunTransition(MakeTransEnv(*target), std::move(frame), RandomEffect(Data.Settings.Effect), 9, steps, false,
                      GuardedRestartTimer());
      }
    }
  } catch (const ItemFailure& e) {
    // Never extracted again in this run; with nothing left to show, the
    // package is as good as broken.
    Trace(std::string("item ") + std::to_string(index) + " skipped: " + e.what());
    mem.Failed = true;
    if (std::all_of(MemImages.begin(), MemImages.end(), [](const MemImage& m) { return m.Failed; })) {
      ShowBrokenPackage(Windows1252ToUtf8(Data.Pkg.Title()));
    }
    return;
  } catch (...) {
    return;  // the item is skipped; ShowDirectly keeps its value
  }
  ShowDirectly = false;
}

void TSSWindow::DrawItemCaption(Bitmap32& frame, const ImageEntry& entry) {
  if (CurrentPicture < 0) return;
  const std::string text = Windows1252ToUtf8(entry.Text.Text());
  if (text.empty()) return;
  DrawTextOverlay(frame, text, entry.TextColor, entry.TextBackColor, Windows1252ToUtf8(entry.TextFont.Text()),
                  entry.TextSize, entry.TextStyle, entry.TextMargin, entry.TextPosition, entry.TextTransparent != 0,
                  entry.TextMultiLine != 0, entry.TextShadow != 0, form_.ScreenWidth(), form_.ScreenHeight());
}

}  // namespace glimmer
