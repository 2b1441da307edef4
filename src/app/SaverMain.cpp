#include "app/SaverMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <utility>

#include "app/ExitRules.h"
#include "gfx/ImageCodec.h"
#include "package/CacheBudget.h"
#include "package/PhotoSettings.h"
#include "package/ItemExtraction.h"
#include "package/Windows1252.h"
#include "platform/RegistryStore.h"
#include "slides/Background.h"
#include "slides/TextOverlay.h"
#include "trans/FrameLog.h"
#include "trans/TransThread.h"

namespace glimmer {

namespace {

constexpr const char* kComponentBanner = "Glimmerbox screen saver component";
// How soon the timer looks again when the next picture is still being
// prepared: the tick never waits for it.
constexpr uint32_t kPrefetchPollMs = 10;

uint32_t SecondsToMs(int64_t seconds) {
  if (seconds <= 0) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(seconds * 1000, std::numeric_limits<int32_t>::max()));
}

void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

// The form's movie panel as the movie parts see it.
class FormDisplayPanel final : public DisplayPanel {
 public:
  explicit FormDisplayPanel(FormPanel& panel) : panel_(panel) {}
  void SetVisible(bool visible) override { panel_.SetVisible(visible); }
  Rect Bounds() const override { return panel_.Bounds(); }
  void SetBounds(const Rect& bounds) override { panel_.SetBounds(bounds); }
  void* NativeHost() override { return panel_.NativeHost(); }

 private:
  FormPanel& panel_;
};

}  // namespace

TSSWindow::TSSWindow(SaverForm& form, const Platform& platform, SaverContext context)
    : Order(platform.Rng), form_(form), platform_(platform), context_(std::move(context)) {
  ItemTimer = platform_.Timers.CreateTimer();
  ItemTimer->SetEnabled(false);
  ItemTimer->SetInterval(5000);
  ItemTimer->SetOnTimer([this] { TimerSlot(); });
  FlashTimer = platform_.Timers.CreateTimer();
  FlashTimer->SetEnabled(false);
  FlashTimer->SetInterval(100);
  FlashTimer->SetOnTimer([this] { FlashTimerTimer(); });
  panelView_ = std::make_unique<FormDisplayPanel>(form_.PanelDisplay());
  movies_ = std::make_unique<MoviePanel>(platform_.Media, *panelView_, *ItemTimer, platform_.Rng);
  flash_ = std::make_unique<FlashHost>(platform_.Flash, *panelView_, *FlashTimer, platform_.Rng);
  music_ = std::make_unique<Playlist>(platform_.Media, platform_.Rng, *movies_, context_.ExePath, Data);
  platform_.Media.SetOnNotify([this](NotifyValue value) { MPlayNotify(value); });
  Pictures = std::make_unique<SlidePictures>(context_.ThreadedPrefetch);
  if (!context_.FrameLogPath.empty()) {
    auto log = std::make_shared<FrameLog>(context_.FrameLogPath);
    form_.Image32().OnPresented = [log](double queued, double read, bool fromMemory) {
      log->OnPresented(queued, read, fromMemory);
    };
    FrameLogger = std::move(log);
    Pictures->SetObserver(FrameLogger);
  }
}

TSSWindow::~TSSWindow() {
  WaitForBackground();
  Drift.Stop();
  platform_.Media.SetOnNotify(nullptr);
  *alive_ = false;
  FormDestroy();
  ScreenSaver.reset();
}

void TSSWindow::Create() {
  ScreenSaver = std::make_unique<TScreenSaver>(form_, platform_, context_.Arguments);
  ScreenSaver->ConfigurationBoxStyle = TConfigBoxStyle::cbsPanel;
  for (FormPanel* panel : form_.Panels())
    if (panel->Name() == "CfgBox") ScreenSaver->ConfigurationBoxPanel = panel;
  ScreenSaver->ConfigurationBoxMessage = kComponentBanner;
  ScreenSaver->HostedMode = context_.Hosted.Hosted;
  ScreenSaver->HostWindow = context_.Hosted.Window;
  ScreenSaver->OnPreviewActive = [this](TScreenSaver& s) { ScreenSaverPreviewActive(s); };
  ScreenSaver->OnMainSaverActive = [this](TScreenSaver& s) { ScreenSaverMainSaverActive(s); };
  ScreenSaver->OnConfigBoxActive = [this](TScreenSaver& s) { ScreenSaverConfigBoxActive(s); };
  ScreenSaver->Loaded();
  try {
    FormCreate();
  } catch (const OleSysError&) {
    throw;  // the program entry installs the control and tries again
  } catch (const std::exception& e) {
    // The rest of the start routine is skipped. The window must not come up
    // half started (the input filter may be missing, the cursor hidden).
    FailStart(e.what(), form_.ApplicationTitle());
  }
}

void TSSWindow::FailStart(const std::string& text, const std::string& caption) {
  startFailed_ = true;
  EnableTimer(false);  // no tick while the box is up: the show is over
  platform_.Cur.ShowCursor(true);
  ShowMessage(text, caption, kMbIconError);
  form_.TerminateApplication();
}

void TSSWindow::ShowMessage(const std::string& text, const std::string& caption, unsigned flags) {
  const bool suspended = InputSuspended;
  InputSuspended = true;
  try {
    platform_.Messages.Show(text, caption, flags);
  } catch (...) {
    InputSuspended = suspended;
    throw;
  }
  InputSuspended = suspended;
  keyUpsIgnored_ = true;
  MouseStartPoint = platform_.Cur.GetCursorPos();
}

void TSSWindow::ScreenSaverPreviewActive(TScreenSaver& sender) {
  PreviewActive = true;
  ScreenSaverMainSaverActive(sender);
}

void TSSWindow::ScreenSaverMainSaverActive(TScreenSaver& sender) {
  SaverActive = true;
  HostedActive = sender.HostedMode;
}

void TSSWindow::ScreenSaverConfigBoxActive(TScreenSaver&) {
  if (!ReadData(true)) return;
  // Defaults stored on close would wipe out what the user had.
  if (!Data.SettingsUnreadable.empty()) {
    ShowMessage(kSettingsUnreadableText + Data.SettingsUnreadable + kSettingsUnreadableAdvice,
                form_.ApplicationTitle(), kMbIconWarning);
  }
  if (Config == nullptr) return;
  const int shorter = Config->ShowControls(Data.Pkg);
  form_.SetClientSize(form_.ClientWidth(), form_.ClientHeight() - shorter);
  form_.CenterOnScreen();
}

void TSSWindow::EnableTimer(bool enabled) { ItemTimer->SetEnabled(enabled); }

bool TSSWindow::ItemIsFlash(int index) const {
  if (index < 0 || index >= ImageCount()) return false;
  return KindOfExt(Data.Pkg.Images[static_cast<size_t>(index)].Ext.Text()) == ItemKind::Flash;
}

uint32_t TSSWindow::ItemInterval() const {
  uint32_t interval = SecondsToMs(Data.Settings.Seconds);
  if (CurrentItem >= 0 && CurrentItem < ImageCount()) {
    int32_t duration = Data.Pkg.Images[static_cast<size_t>(CurrentItem)].Duration;
    if (duration > 0) interval = SecondsToMs(duration);
  }
  return interval;
}

void TSSWindow::FormCreate() {
  form_.SetApplicationToolWindow(false);
  form_.Image32().Bitmap.SetSize(form_.ScreenWidth(), form_.ScreenHeight());
  if (SaverActive) {
    ShowDirectly = true;
    if (PreviewActive) {
      form_.SetColor(0);
      LoadPreviewImage();
    } else {
      platform_.Rng.Reseed();
      // While this thread reads the package and decodes the first picture,
      // a worker reads in the image control's bitmap, which takes the first
      // slide's copy, and faults in the first slide's frame buffer. Once the
      // first slide is up, the next slide's frame and those of the first
      // transition (its old picture and work buffer) and of the slide
      // prepared during it. Fewer pages touched before the first slide is
      // up bring it sooner: page faults here do not run in parallel well.
      constexpr int kStartFrames = 1;
      constexpr int kFirstTransitionFrames = 5;
      Pictures->PrefaultFrames(form_.ClientWidth(), form_.ClientHeight(), kStartFrames, kFirstTransitionFrames,
                               &form_.Image32().Bitmap);
      BackgroundBitmap = Bitmap32();
      BackgroundPicture.reset();
      // The background is painted on a worker while the first picture is
      // decoded and fitted here.
      paintAhead_ = context_.ThreadedPrefetch;
      const bool read = ReadData(false);
      paintAhead_ = false;
      if (read) {
        if (context_.ThreadedPrefetch) PrepareCaptionFontAhead();
        if (Trailer().FlashControlSize > 0) {
          flash_->CreateControl();
        }
        // Hosted: input is the daemon's, and it runs one copy per monitor.
        if (!HostedActive) form_.SetMessageHook(true);
        std::vector<Rect> monitors = HostedActive ? std::vector<Rect>{} : platform_.Screens.MonitorRects();
        MultiMonitor = monitors.size() > 1;
        if (MultiMonitor) {
          SecondForm = form_.CreateSecondForm(monitors[1]);
          SecondImage32 = &SecondForm->Image32();
          // The window's own pixels: a scaled screen has more than its bounds.
          SecondImage32->Bitmap.SetSize(SecondImage32->ViewWidth(), SecondImage32->ViewHeight());
          for (size_t i = 2; i < monitors.size(); ++i) BlankForms.push_back(form_.CreateSecondForm(monitors[i]));
        }
        StartMusic();
        if (!Order.Start(OrderRules())) Data.Settings.Effect.clear();
        if (Data.Settings.DesktopStart) ShowDirectly = true;
        if (ImageCount() > 0) LoadImage(Counter, Data.Settings.DesktopStart);
        // A movie or Flash item shown over the desktop has cleared the flag:
        // the start goes on as without a desktop start.
        const bool desktopStart = Data.Settings.DesktopStart;
        if (!Order.FirstLoaded(OrderRules(), desktopStart)) Data.Settings.Effect.clear();
        PrefetchNext();
        if (ImageCount() == 0 || VideoPlaying()) {
          EnableTimer(false);
        } else if (desktopStart) {
          ItemTimer->SetInterval(1);
          EnableTimer(true);
        } else {
          ItemTimer->SetInterval(ItemInterval());
          EnableTimer(true);
          if (ImageCount() == 1 && !ItemIsFlash(0)) EnableTimer(false);
        }
        Data.Settings.DesktopStart = false;
      }
      WaitForBackground();
      if (captionFont_.valid()) captionFont_.get();
      Pictures->WaitForWarmed();
      // The later frames are faulted in once the first picture is on the
      // screen: page faults meanwhile would slow the window system's first
      // read of it.
      std::weak_ptr<bool> alive = alive_;
      form_.WhenPictureShown([this, alive] {
        auto token = alive.lock();
        if (token && *token) Pictures->StartDone();
      });
      if (backgroundError_) std::rethrow_exception(std::exchange(backgroundError_, nullptr));
    }
  } else if (Config != nullptr) {
    Config->StartPreview(Data.Pkg);
  }
  if (HostedActive) return;  // grabs nothing inside a daemon
  platform_.Keys.RegisterHotKey(1, 0, kVkSnapshot);
  platform_.Keys.RegisterHotKey(2, kModControl | kModAlt, kVkSnapshot);
}

void TSSWindow::PaintBackgroundAhead() {
  // The paint as it stands now: the package's data may change meanwhile.
  const BackgroundPaint paint = BackgroundNow();
  try {
    backgroundPaint_ = std::async(std::launch::async, [this, paint] {
      try {
        glimmer::PaintBackground(BackgroundBitmap, paint);
      } catch (...) {
        backgroundError_ = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    glimmer::PaintBackground(BackgroundBitmap, paint);  // no thread: painted here
  }
}

void TSSWindow::PrepareCaptionFontAhead() {
  const auto& images = Data.Pkg.Images;
  const auto captioned =
      std::find_if(images.begin(), images.end(), [](const ImageEntry& e) { return !e.Text.Text().empty(); });
  if (captioned == images.end()) return;
  const std::string font = Windows1252ToUtf8(captioned->TextFont.Text());
  const int style = captioned->TextStyle;
  try {
    captionFont_ = std::async(std::launch::async, [font, style] { PrepareCaptionFont(font, style); });
  } catch (const std::system_error&) {
    // Only a head start: the font is looked up when the caption is drawn.
  }
}

void TSSWindow::WaitForBackground() {
  if (backgroundPaint_.valid()) backgroundPaint_.get();
}

void TSSWindow::StartMusic() {
  const SoundRule rule = DecideSoundRule(context_.Arguments, context_.Hosted);
  const bool sound = rule == SoundRule::Always ||
                     (rule == SoundRule::WhenHeld && (context_.Sound == nullptr || context_.Sound->Hold()));
  waitingForSound_ = !sound && rule == SoundRule::WhenHeld;
  platform_.Media.SetSoundOutput(sound);
  music_->SetSounding(sound);
  music_->Start();
}

void TSSWindow::TakeOverSound() {
  if (!context_.Sound->Hold()) return;
  waitingForSound_ = false;
  platform_.Media.SetSoundOutput(true);
  music_->SetSounding(true);
  music_->Start();
}

void TSSWindow::TimerTimer() {
  if (Trans().TransitionAbort.load()) {
    FinishScreenSaver(true);
    return;
  }
  // A video would take the player from a music item still opening: the
  // tick waits for the open as it waits for the next picture.
  if (NextStillPreparing() || platform_.Media.Opening()) {
    ItemTimer->SetInterval(kPrefetchPollMs);
    EnableTimer(true);
    return;
  }
  EnableTimer(false);
  try {
    if (flash_->FlashPlaying()) {
      flash_->CloseAndStopFlash();
      form_.Image32().Repaint();
      if (MultiMonitor && SecondImage32 != nullptr) SecondImage32->Repaint();
    }
    if (PreviewActive) {
      LoadPreviewImage();
    } else {
      LoadImage(Counter, false);
    }
  } catch (const std::exception&) {
    // Whatever failed here, the item is skipped like one its loader dropped,
    // and the show goes on with the next.
  }
  if (startFailed_) return;  // nothing left to show: the application is ending
  if (waitingForSound_ && !VideoPlaying()) TakeOverSound();
  ChooseNextCounter();
  PrefetchNext();
  ItemTimer->SetInterval(ItemInterval());
  const bool busy = Trans().TransitionBusy.load();
  if (!(ImageCount() < 2 || PreviewActive || VideoPlaying() || busy)) EnableTimer(true);
  if (ImageCount() == 1 && ItemIsFlash(0)) EnableTimer(true);
}

// An error must not leave the timer's slot: it would end the event loop's
// dispatch, and with the timer off the slideshow would stop for good.
void TSSWindow::TimerSlot() {
  try {
    TimerTimer();
  } catch (...) {
    const bool another = ImageCount() >= 2 || (ImageCount() == 1 && ItemIsFlash(0));
    if (!closed_ && another && !PreviewActive && !VideoPlaying() && !Trans().TransitionBusy.load()) EnableTimer(true);
  }
}

ItemOrder::Rules TSSWindow::OrderRules() const {
  return ItemOrder::Rules{ImageCount(), Data.Settings.DisplayOrder, Trailer().FirstItemOnce != 0};
}

void TSSWindow::ChooseNextCounter() {
  if (!Order.Next(OrderRules())) Data.Settings.Effect.clear();
}

void TSSWindow::FormClose() {
  if (closed_) return;
  closed_ = true;
  WaitForBackground();
  Trans().TransitionAbort.store(true);
  EnableTimer(false);
  // A running worker may be publishing into a window freed below (the second
  // screen's): it stops at its next frame, without the final one, and ends
  // before anything else goes.
  Trans().SkipFinalFrame.store(true);
  Drift.Stop();
  JoinTransitionWorker();
  form_.Hide();
  FormHide();
  platform_.Cur.ShowCursor(true);
  try {
    RemoveFile(TempFolder() + std::string(kDataTempName));
  } catch (const std::exception&) {
  }
  ScreenSaver.reset();
  if (!PreviewActive) {
    if (flash_->FlashPlaying()) flash_->CloseAndStopFlash();
    movies_->Finish();
    music_->Finish();
    if (SaverActive) {
      // Not when the system ended the saver, nor over a daemon's screen, which may still be locked.
      const std::string link = openExitLink_ && !HostedActive ? Windows1252ToUtf8(Data.Pkg.Exitlink()) : "";
      if (!link.empty()) platform_.Sh.OpenUrl(link);
    } else if (Data.TitleKnown && Data.SettingsUnreadable.empty()) {
      // Only the configuration stores (a saver changes its settings for the
      // run), and never over settings it could not read.
      try {
        if (Config != nullptr) Data.Settings = Config->Settings();
        StoreSettings(platform_.Registry, SettingsKey(Data.Pkg.Title()), Data.Settings);
        if (auto photos = Config != nullptr ? Config->PhotoSettingsShown() : std::nullopt)
          StoreChangedPhotoSettings(platform_.Registry, SettingsKey(Data.Pkg.Title()), Photos, *photos);
      } catch (const std::exception& e) {
        ShowMessage(e.what(), form_.ApplicationTitle(), kMbIconError);
      }
    }
  }
  if (SaverActive) {
    try {
      BackgroundBitmap = Bitmap32();
      BackgroundPicture.reset();
      Data.Pkg.Images.clear();
      MemImages.clear();
      Pictures->Clear();
      SecondImage32 = nullptr;
      SecondForm.reset();
      BlankForms.clear();
    } catch (...) {
    }
  }
}

bool TSSWindow::CloseRequested() {
  if (closed_ || !SaverActive || PreviewActive || !ScreenSaver) return true;
  if (!InputSuspended) FinishScreenSaver(true);  // a password prompt may be open
  return false;
}

void TSSWindow::EndBySystem() {
  openExitLink_ = false;
  form_.Close();
}

void TSSWindow::DeactivateScrSaver(const Msg& message) {
  if (InputSuspended) return;
  const bool keyUp = message.Message == kWmKeyUp || message.Message == kWmSysKeyUp;
  if (keyUp && keyUpsIgnored_) return;
  if (message.Message == kWmKeyDown || message.Message == kWmSysKeyDown) keyUpsIgnored_ = false;
  // Across monitors the position in one window says nothing: ask where the pointer is.
  const bool askPointer = MultiMonitor && message.Message == kWmMouseMove;
  const Point pointer = askPointer ? platform_.Cur.GetCursorPos() : message.Pos;
  if (message.Message == kWmMouseMove && !StartPointSeen) {
    MouseStartPoint = pointer;
    StartPointSeen = true;
    return;
  }
  switch (DecideExit(message, Data.Settings, MouseStartPoint, pointer)) {
    case ExitAction::Ignore:
      break;
    case ExitAction::ShowCursor:
      platform_.Cur.ShowCursor(true);
      break;
    case ExitAction::FinishWithF1Link:
      if (!Data.Pkg.F1link().empty()) Data.Pkg.ExtraData[kExitlinkText] = Data.Pkg.F1link();
      FinishScreenSaver(true);
      break;
    case ExitAction::SetWallpaper:
      SetCurrentImageAsWallpaper();
      break;
    case ExitAction::Finish:
      FinishScreenSaver(true);
      break;
  }
}

void TSSWindow::FinishScreenSaver(bool finish) {
  if (closed_) return;
  const bool busy = Trans().TransitionBusy.load();
  if (finish && !busy) {
    Suspend();
    if (ScreenSaver && !ScreenSaver->VerifyPassword()) finish = false;
    Resume();
  }
  if (!finish) return;
  try {
    platform_.Media.SetNotify(false);
    platform_.Media.Close();
    const std::string file = platform_.Media.FileName();
    if (!file.empty()) RemoveFile(file);
    if (!busy) {
      form_.Close();
    } else {
      Trans().TransitionAbort.store(true);
      Trans().SkipFinalFrame.store(true);
    }
  } catch (...) {
  }
}

void TSSWindow::MPlayNotify(NotifyValue value) { music_->MPlayNotify(value); }

void TSSWindow::FlashTimerTimer() {
  if (!flash_->MovieStopped()) return;
  ItemTimer->SetInterval(1);
  EnableTimer(true);
  form_.Image32().Repaint();
  if (MultiMonitor && SecondImage32 != nullptr) SecondImage32->Repaint();
}

void TSSWindow::Suspend() {
  InputSuspended = true;
  EnableTimer(false);
}

void TSSWindow::Resume() {
  EnableTimer(true);
  InputSuspended = false;
}

void TSSWindow::RestartTimer() {
  if (closed_) return;
  EnableTimer(true);
  if (Trans().TransitionAbort.load()) {
    FinishScreenSaver(true);
  } else if (driftPending_) {
    driftPending_ = false;
    StartPanZoom();
  }
}

void TSSWindow::StartPanZoom() {
  if (Photos.PanZoom <= 0 || !SaverActive || PreviewActive || closed_ || shownOn_ == nullptr) return;
  TImage32& target = *shownOn_;
  // Drifted frames replace the whole screen: only a picture of its size drifts.
  if (!target.Bitmap.HasSize(target.ViewWidth(), target.ViewHeight())) return;
  const PanZoomPath path = MakePanZoomPath(Photos.PanZoom, target.Bitmap.Width(), target.Bitmap.Height(),
                                           PanZoomSeed(picturesShown_));
  // A caption stays where it is while the picture under it moves.
  const bool plain = driftPlain_.HasSize(target.Bitmap.Width(), target.Bitmap.Height());
  Drift.Start(MakeTransEnv(target), plain ? std::move(driftPlain_) : Bitmap32(target.Bitmap), path, ItemInterval(),
              plain ? std::move(driftCaption_) : SlideCaption{});
  driftPlain_ = Bitmap32();
}

std::function<void()> TSSWindow::GuardedRestartTimer() {
  std::weak_ptr<bool> alive = alive_;
  return [this, alive] {
    auto token = alive.lock();
    if (token && *token) RestartTimer();
  };
}

void TSSWindow::FormShow() {
  MouseStartPoint = platform_.Cur.GetCursorPos();
  StartPointSeen = platform_.Cur.PositionKnownBeforeInput();
}

void TSSWindow::FormHide() { form_.SetMessageHook(false); }

void TSSWindow::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  platform_.Keys.UnregisterHotKey(1);
  platform_.Keys.UnregisterHotKey(2);
}

void TSSWindow::ShowBrokenPackage(const std::string& caption) { FailStart(BrokenPackage::kMessage, caption); }

bool TSSWindow::ReadData(bool configMode) {
  ReadDataHooks hooks;
  if (configMode && Config != nullptr)
    hooks.LoadBanner = [this](const Package& pkg) { Config->LoadBannerImage(context_.ExePath, pkg); };
  hooks.ApplySettings = [this, configMode](const SaverData& data) {
    if (configMode && Config != nullptr) Config->ApplySettings(data);
    const std::string title = Windows1252ToUtf8(data.Pkg.Title());
    form_.SetApplicationTitle(title);
    form_.SetCaption(title);
  };
  hooks.PaintBackground = [this](SaverData& data) {
    BackgroundBitmap.SetSize(form_.ClientWidth(), form_.ClientHeight());
    BackgroundPicture.reset();
    if (auto path = ExtractBackgroundPicture(context_.ExePath, data.Pkg)) {
      try {
        // Decoded for the screen, the most a hosted window can grow to.
        BackgroundPicture = std::make_unique<Bitmap32>(LoadBackgroundPicture(
            *path, data.Pkg.Trailer.BackgroundPictureMode, std::max(form_.ClientWidth(), form_.ScreenWidth()),
            std::max(form_.ClientHeight(), form_.ScreenHeight())));
      } catch (const std::exception& e) {
        throw BrokenPackage(std::string("background picture: ") + e.what());
      }
    }
    if (paintAhead_) {
      PaintBackgroundAhead();
    } else {
      PaintBackground(BackgroundBitmap);
    }
  };
  try {
    glimmer::ReadData(context_.ExePath, configMode, platform_.Registry, platform_.Rng, Data, hooks);
  } catch (const BrokenPackage&) {
    ShowBrokenPackage(Data.TitleKnown ? Windows1252ToUtf8(Data.Pkg.Title()) : std::string(kDefaultTitle));
    return false;
  }
  Photos = LoadPhotoSettings(platform_.Registry, SettingsKey(Data.Pkg.Title()));
  if (configMode && Config != nullptr) Config->ApplyPhotoSettings(Photos);
  if (!configMode) {
    form_.SetColor(Data.WindowColor);
    form_.Image32().SetBackground(ColorToPixel(Data.WindowColor));
    MemImages.clear();
    MemImages.resize(Data.Pkg.Images.size());
    Pictures->Reset(context_.ExePath, Data.Pkg,
                    LoadCacheBudget(platform_.Registry, SettingsKey(Data.Pkg.Title()), PhysicalMemoryBytes()),
                    form_.ClientWidth(), form_.ClientHeight(), BackgroundPicture.get());
    Order.SetCounter(0);
    music_->Reset();
  }
  return true;
}

void TSSWindow::LoadPreviewImage() {
  Package pkg;
  std::optional<std::string> path = ExtractPreviewPicture(context_.ExePath, pkg);
  if (!path) return;
  Data.Pkg.Trailer = pkg.Trailer;
  Data.Pkg.FileSize = pkg.FileSize;
  Bitmap32 picture;
  try {
    picture = LoadPictureFileStretched(*path, form_.ClientWidth(), form_.ClientHeight());
  } catch (...) {
    RemoveFile(*path);
    throw;
  }
  form_.ShowPreviewPicture(picture);
  RemoveFile(*path);
}

}  // namespace glimmer
