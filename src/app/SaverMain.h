// TSSWindow: the main window's logic: slideshow, preview and configuration
// panel in one. It runs the start routine (FormCreate), the item timer
// (TimerTimer) on the choices of ItemOrder, the slide loader (LoadImage),
// the input filter (DeactivateScrSaver) on the decisions of ExitRules, and
// the close handler (FormClose).
// It works on a SaverForm (the Qt window, or a recording form in tests) and
// the platform services; it never touches Qt itself.
#pragma once

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ConfigPanel.h"
#include "app/HostedMode.h"
#include "app/ItemOrder.h"
#include "app/PanZoomPlayer.h"
#include "app/Messages.h"
#include "app/SaverForm.h"
#include "app/SlidePictures.h"
#include "app/ScreenSaver.h"
#include "gfx/Bitmap32.h"
#include "media/DisplayPanel.h"
#include "media/FlashHost.h"
#include "media/MoviePanel.h"
#include "media/Playlist.h"
#include "package/PhotoSettings.h"
#include "package/ReadData.h"
#include "platform/Platform.h"
#include "platform/SoundSession.h"
#include "trans/TransEnv.h"

namespace glimmer {

inline constexpr const char* kDefaultTitle = "Screen Saver";
// The configuration after a failed read of the settings store; the reason
// goes between the two parts.
inline constexpr const char* kSettingsUnreadableText = "Your settings for this screen saver could not be read:\n\n";
inline constexpr const char* kSettingsUnreadableAdvice =
    "\n\nThe screen saver's own settings are shown. Nothing is stored when you close this window, so the "
    "settings you had are kept.";

// Per item: whether it can be shown at all. The decoded pictures themselves
// live in the bounded cache of SlidePictures.
struct MemImage {
  bool Failed = false;  // could not be extracted or decoded: skipped from then on
};
using TMemImageArray = std::vector<MemImage>;

// Transition step counts by EffectSpeed 1..10 for 800- and 1024-wide windows.
inline constexpr int SpeedSteps800[10] = {800, 600, 400, 200, 100, 60, 40, 20, 8, 4};
inline constexpr int SpeedSteps1024[10] = {1024, 768, 400, 256, 128, 64, 32, 16, 8, 4};
// Steps for a window of the given outer width. Speeds outside 1..10 are
// clamped into that range.
int TransitionSteps(int windowWidth, int effectSpeed);

// What the window needs besides the platform.
struct SaverContext {
  std::string ExePath;                 // the program's own file
  std::vector<std::string> Arguments;  // the command line without the program name
  MainThreadInvoker* Invoker = nullptr;
  HostedTarget Hosted;                 // started by a screen-saver daemon
  // The session's sound, shared by the hosted copies; without one a hosted
  // copy plays as if alone.
  SoundSession* Sound = nullptr;
  // The next picture is prepared on a worker thread; without it, when the
  // timer asks for it.
  bool ThreadedPrefetch = false;
  // When set, every transition's frame starts are logged to this file.
  std::string FrameLogPath;
};


class TSSWindow {
 public:
  TSSWindow(SaverForm& form, const Platform& platform, SaverContext context);
  ~TSSWindow();
  TSSWindow(const TSSWindow&) = delete;
  TSSWindow& operator=(const TSSWindow&) = delete;

  // Creation in the framework's order: the mode component is loaded (mode
  // decided, mode events fired), then the start routine runs.
  void Create();

  // Mode events of the component.
  void ScreenSaverPreviewActive(TScreenSaver& sender);
  void ScreenSaverMainSaverActive(TScreenSaver& sender);
  void ScreenSaverConfigBoxActive(TScreenSaver& sender);

  // Slideshow controller.
  void FormCreate();
  void TimerTimer();
  void FormClose();
  // The window system asks the window to close (its close button, the window
  // manager). The full-screen saver ends as on input: the password, the end
  // of a running transition. True when the window may close at once.
  bool CloseRequested();
  // The system ends the saver (a signal from the session or the screen-saver
  // daemon): the window closes without opening the exit link, which nobody
  // asked for.
  void EndBySystem();
  // An error ended the saver, at the start or later (no item left that can
  // be extracted): its message was shown and the application is ending; the
  // program reports a failure.
  bool EndedInError() const { return startFailed_; }
  // Every message box of the window: the exit filter judges nothing while it
  // is up (Enter on its button, the pointer moving to it), nor the release
  // of a key pressed in it; the pointer counts from where the box leaves it.
  void ShowMessage(const std::string& text, const std::string& caption, unsigned flags);

  // Exit input.
  void DeactivateScrSaver(const Msg& message);
  void FinishScreenSaver(bool finish);
  void Suspend();
  void Resume();
  void RestartTimer();
  void FormShow();
  void FormHide();
  void FormDestroy();
  // Hosted mode and the preview: the host window changed size. False while
  // the change cannot be applied yet (a transition runs).
  bool HostResized();

  // Slide loader.
  void LoadImage(int index, bool fromDesktop);
  int RandomEffect(const std::string& selection);
  void CopyDesktop(Bitmap32& canvas);
  void LoadPreviewImage();
  void LoadMask(int index, Bitmap32& mask);
  bool ReadData(bool configMode);

  // Wallpaper.
  void SetCurrentImageAsWallpaper();
  void SetWallpaper(const std::string& path, bool stretched);
  std::string WallpaperPath() const;

  // Music, video and Flash items: the media player's completion handler,
  // the Flash end watch, and the parts that play them.
  void MPlayNotify(NotifyValue value);
  void FlashTimerTimer();
  bool VideoPlaying() const { return movies_->VideoPlaying(); }
  bool FlashPlaying() const { return flash_->FlashPlaying(); }
  Playlist& Music() { return *music_; }
  MoviePanel& Movies() { return *movies_; }
  FlashHost& Flash() { return *flash_; }
  // The configuration panel (CfgBox) in configuration mode; without one the
  // mode shows an empty frame and stores the settings as read.
  void SetConfigPanel(ConfigPanel* panel) { Config = panel; }

  // The modes the component started: the saver (full screen, hosted or in
  // the preview) or, with neither, the configuration.
  struct ModeFlags {
    bool Saver = false;
    bool Preview = false;
    bool Hosted = false;
  };
  ModeFlags Mode() const { return ModeFlags{SaverActive, PreviewActive, HostedActive}; }
  // The settings in memory: the package's, the stored ones over them, as the
  // start changed them (the desktop start is used once; with nothing to change
  // to, no effects).
  const SaverSettings& Settings() const { return Data.Settings; }
  // Waits until the next picture, prepared on a worker, is ready: a test or
  // benchmark stands in for the display time with it.
  void WaitForPrefetch() { Pictures->WaitForPrefetch(); }
  // The prepared pictures kept for showing again (null without a budget).
  const PictureCache* Cache() const { return Pictures->Cache(); }

  bool Closed() const { return closed_; }
  const SaverContext& Context() const { return context_; }
  SaverForm& Form() { return form_; }

 private:
  // Mode flags.
  bool SaverActive = false;
  bool PreviewActive = false;
  bool HostedActive = false;  // the saver mode inside a daemon's window

  // Controller state.
  ItemOrder Order;
  const int& Counter = Order.Counter();  // the item chosen last
  std::unique_ptr<Timer> ItemTimer;   // the slideshow's `Timer`
  std::unique_ptr<Timer> FlashTimer;  // Flash end watch (100 ms)
  bool MultiMonitor = false;
  std::unique_ptr<SecondScreenForm> SecondForm;
  TImage32* SecondImage32 = nullptr;
  std::vector<std::unique_ptr<SecondScreenForm>> BlankForms;  // monitors after the second, black
  Bitmap32 BackgroundBitmap;
  std::unique_ptr<Bitmap32> BackgroundPicture;
  // BackgroundBitmap painted on a worker during the start (paintAhead_);
  // WaitForBackground before anything reads or paints it.
  bool paintAhead_ = false;
  std::future<void> backgroundPaint_;
  std::exception_ptr backgroundError_;  // the worker's paint failed
  void PaintBackgroundAhead();
  void WaitForBackground();
  // The first caption's font looked up on a worker during the start.
  std::future<void> captionFont_;
  void PrepareCaptionFontAhead();

  // Slide loader state.
  bool ShowDirectly = false;
  int CurrentPicture = 0;
  int CurrentItem = -1;
  bool ShowOnPrimary = false;
  TMemImageArray MemImages;
  std::unique_ptr<SlidePictures> Pictures;
  std::shared_ptr<TransObserver> FrameLogger;  // shared with the presentations it times
  // Pan and zoom of the picture on screen (PanZoom above 0): started when
  // the picture has arrived, stopped before anything else draws.
  PanZoomPlayer Drift;
  bool driftPending_ = false;  // a transition brings a picture to drift
  TImage32* shownOn_ = nullptr;  // the image control the last picture went to
  uint32_t picturesShown_ = 0;
  Bitmap32 driftPlain_;  // the shown slide without its caption, when it has one
  SlideCaption driftCaption_;
  void StartPanZoom();

  // Exit input state.
  Point MouseStartPoint;
  // Where the window system tells the pointer's place only through its
  // events, the start point is where the pointer is first seen.
  bool StartPointSeen = true;
  bool InputSuspended = false;
  bool keyUpsIgnored_ = false;  // a message box took the key presses

  // The package as read, and the settings in memory.
  SaverData Data;
  PhotoSettings Photos;  // read with the package; off unless stored
  std::unique_ptr<TScreenSaver> ScreenSaver;

  ConfigPanel* Config = nullptr;

  void ChooseNextCounter();
  const PackageTrailer& Trailer() const { return Data.Pkg.Trailer; }
  int ImageCount() const { return static_cast<int>(Data.Pkg.Images.size()); }
  bool ItemIsFlash(int index) const;
  ItemOrder::Rules OrderRules() const;
  void EnableTimer(bool enabled);
  uint32_t ItemInterval() const;
  void PaintBackground(Bitmap32& target);
  void ShowBrokenPackage(const std::string& caption);
  TransEnv MakeTransEnv(TImage32& target);
  std::function<void()> GuardedRestartTimer();
  void TimerSlot();
  void FailStart(const std::string& text, const std::string& caption);
  int ItemStretch(int index) const;
  void PrefetchNext();
  bool NextStillPreparing();
  // The music starts if this copy may play sound (SoundRule); a hosted copy
  // without the session's sound is silent, its videos too, and asks again
  // after each item until the holder has ended.
  void StartMusic();
  void TakeOverSound();

  SaverForm& form_;
  Platform platform_;
  SaverContext context_;
  std::unique_ptr<DisplayPanel> panelView_;
  std::unique_ptr<MoviePanel> movies_;
  std::unique_ptr<FlashHost> flash_;
  std::unique_ptr<Playlist> music_;
  bool closed_ = false;
  bool destroyed_ = false;
  bool startFailed_ = false;
  bool openExitLink_ = true;
  bool waitingForSound_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // The slide loader's next slide: planned on the main thread when its item
  // is chosen (every random value drawn there, in the loader's order),
  // composed on the worker, shown at the tick.
  BackgroundPaint BackgroundNow() const;
  void RenewBackgroundColours();
  SlidePlan PlanSlide(int index);
  void PlaceSlide(SlidePlan& plan, const PreparedPicture& picture);
  void StartNextSlide();
  void NextSlidePrepared();
  PreparedSlide TakeSlide(int index);
  void ShowPicture(int index);
  void ShowOnBackground(int index, Bitmap32& frame);
  // On every screen at once. take: the main screen takes the frame's buffer
  // when it can, and frame then holds the screen's former one.
  void ShowFrameDirectly(Bitmap32& frame, bool take = false);
  Bitmap32& BackgroundFrame();
  void ShowBackgroundDirectly();
  void ItemFailed(int index, const std::string& why);
  std::optional<SlidePlan> nextSlide_;
};

}  // namespace glimmer
