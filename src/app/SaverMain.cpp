#include "app/SaverMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "gfx/ImageCodec.h"
#include "package/CacheBudget.h"
#include "package/ItemExtraction.h"
#include "package/Windows1252.h"
#include "platform/RegistryStore.h"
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
    : form_(form), platform_(platform), context_(std::move(context)) {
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
  if (!context_.FrameLogPath.empty()) FrameLogger = std::make_unique<FrameLog>(context_.FrameLogPath);
}

TSSWindow::~TSSWindow() {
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
  platform_.Cur.ShowCursor(true);
  platform_.Messages.Show(text, caption, kMbIconError);
  form_.TerminateApplication();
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
  if (!ReadData(true) || Config == nullptr) return;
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
      BackgroundBitmap = Bitmap32();
      BackgroundPicture.reset();
      if (ReadData(false)) {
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
          SecondImage32->Bitmap.SetSize(monitors[1].Width(), monitors[1].Height());
          for (size_t i = 2; i < monitors.size(); ++i) BlankForms.push_back(form_.CreateSecondForm(monitors[i]));
        }
        music_->Start();
        Counter = -1;
        if (Trailer().FirstItemOnce && ImageCount() > 0) {
          Counter = 0;
        } else {
          ChooseNextCounter();
        }
        const bool desktopStart = Data.Settings.DesktopStart;
        if (desktopStart) ShowDirectly = true;
        if (ImageCount() > 0) LoadImage(Counter, desktopStart);
        if (!desktopStart) ChooseNextCounter();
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
    }
  } else if (Config != nullptr) {
    Config->StartPreview(Data.Pkg);
  }
  if (HostedActive) return;  // grabs nothing inside a daemon
  platform_.Keys.RegisterHotKey(1, 0, kVkSnapshot);
  platform_.Keys.RegisterHotKey(2, kModControl | kModAlt, kVkSnapshot);
}

void TSSWindow::TimerTimer() {
  if (Trans().TransitionAbort.load()) {
    FinishScreenSaver(true);
    return;
  }
  if (NextStillPreparing()) {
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

void TSSWindow::ChooseNextCounter() {
  const int n = ImageCount();
  const int prev = Counter;
  const bool firstOnce = Trailer().FirstItemOnce != 0;
  Random& rng = platform_.Rng;
  if (n >= 1) {
    do {
      switch (Data.Settings.DisplayOrder) {
        case 1: {
          Counter = rng.Next(n);
          const bool choice = firstOnce ? n >= 3 : n >= 2;
          if (choice)
            while (Counter == prev) Counter = rng.Next(n);
          break;
        }
        case 2: {
          if (MixedDeck.empty()) {
            for (int i = 0; i < n; ++i) MixedDeck.push_back(i);
            auto exchange = [&] {
              int x = rng.Next(n);
              int y = rng.Next(n);
              std::swap(MixedDeck[static_cast<size_t>(x)], MixedDeck[static_cast<size_t>(y)]);
            };
            if (n == 1) {
              exchange();
            } else {
              int exchanges = 0;
              do {
                exchange();
                ++exchanges;
              } while (exchanges < 3 * n + 1 || MixedDeck.back() == prev);
            }
          }
          Counter = MixedDeck.back();
          MixedDeck.pop_back();
          break;
        }
        default:
          Counter = (Counter + 1) % n;
          break;
      }
    } while (!(n <= 1 || !firstOnce || Counter > 0));
  }
  if (n <= 1 || (firstOnce && n <= 2 && prev != 0)) Data.Settings.Effect.clear();
}

void TSSWindow::FormClose() {
  if (closed_) return;
  closed_ = true;
  Trans().TransitionAbort.store(true);
  EnableTimer(false);
  // A running worker may be publishing into a window freed below (the second
  // screen's): it stops at its next frame, without the final one, and ends
  // before anything else goes.
  Trans().SkipFinalFrame.store(true);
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
    if (SaverActive && openExitLink_ && !HostedActive) {  // a daemon's screen may still be locked
      const std::string link = Windows1252ToUtf8(Data.Pkg.Exitlink());
      if (!link.empty()) platform_.Sh.OpenUrl(link);
    } else if (Data.TitleKnown) {
      try {
        if (Config != nullptr) Data.Settings = Config->Settings();
        StoreSettings(platform_.Registry, SettingsKey(Data.Pkg.Title()), Data.Settings);
      } catch (const std::exception& e) {
        platform_.Messages.Show(e.what(), form_.ApplicationTitle(), kMbIconError);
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
  bool exitDecision = false;
  const SaverSettings& s = Data.Settings;
  switch (message.Message) {
    case kWmMouseMove: {
      Point p;
      if (MultiMonitor) {
        p = platform_.Cur.GetCursorPos();
      } else {
        p.X = static_cast<int>(static_cast<uint64_t>(message.LParam) & 0xFFFFu);
        p.Y = static_cast<int>((static_cast<uint64_t>(message.LParam) >> 16) & 0xFFFFu);
      }
      const bool moved = std::abs(p.X - MouseStartPoint.X) > 5 || std::abs(p.Y - MouseStartPoint.Y) > 5;
      if (!s.ExitMouseMove && moved) {
        platform_.Cur.ShowCursor(true);
        exitDecision = false;
      } else {
        exitDecision = moved;
      }
      break;
    }
    case kWmKeyDown:
    case kWmKeyUp:
    case kWmSysKeyDown:
    case kWmSysKeyUp:
      exitDecision = s.ExitKeyboard;
      break;
    case kWmLButtonDown:
    case kWmRButtonDown:
    case kWmMButtonDown:
    case kWmActivate:
    case kWmNcActivate:
    case kWmActivateApp:
      exitDecision = s.ExitMouseButton;
      break;
    default:
      exitDecision = false;
      break;
  }
  const bool keyDown = message.Message == kWmKeyDown;
  if (!exitDecision && s.ExitESC && keyDown && message.WParam == kVkEscape) exitDecision = true;
  if (exitDecision && keyDown && message.WParam == kVkF1) {
    if (!Data.Pkg.F1link().empty()) Data.Pkg.ExtraData[kExitlinkText] = Data.Pkg.F1link();
  }
  if (exitDecision && keyDown && message.WParam == kVkF2) {
    exitDecision = false;
    SetCurrentImageAsWallpaper();
  }
  FinishScreenSaver(exitDecision);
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
  if (Trans().TransitionAbort.load()) FinishScreenSaver(true);
}

std::function<void()> TSSWindow::GuardedRestartTimer() {
  std::weak_ptr<bool> alive = alive_;
  return [this, alive] {
    auto token = alive.lock();
    if (token && *token) RestartTimer();
  };
}

void TSSWindow::FormShow() { MouseStartPoint = platform_.Cur.GetCursorPos(); }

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
        BackgroundPicture = std::make_unique<Bitmap32>(LoadPictureFile(*path));
      } catch (const std::exception& e) {
        throw BrokenPackage(std::string("background picture: ") + e.what());
      }
    }
    PaintBackground(BackgroundBitmap);
  };
  try {
    glimmer::ReadData(context_.ExePath, configMode, platform_.Registry, platform_.Rng, Data, hooks);
  } catch (const BrokenPackage&) {
    ShowBrokenPackage(Data.TitleKnown ? Windows1252ToUtf8(Data.Pkg.Title()) : std::string(kDefaultTitle));
    return false;
  }
  if (!configMode) {
    form_.SetColor(Data.WindowColor);
    form_.Image32().SetBackground(ColorToPixel(Data.WindowColor));
    MemImages.clear();
    MemImages.resize(Data.Pkg.Images.size());
    Pictures->Reset(context_.ExePath, Data.Pkg,
                    LoadCacheBudget(platform_.Registry, SettingsKey(Data.Pkg.Title()), PhysicalMemoryBytes()),
                    form_.ClientWidth(), form_.ClientHeight(), BackgroundPicture.get());
    Counter = 0;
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
    picture = LoadPictureFile(*path);
  } catch (...) {
    RemoveFile(*path);
    throw;
  }
  form_.ShowPreviewPicture(picture);
  RemoveFile(*path);
}

}  // namespace glimmer
