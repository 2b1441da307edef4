// glimmerbox-player: the screen-saver player. A saver is a copy of this
// program with a content package appended; the first argument is the
// screen-saver switch (/s, /p ID, /c, /a ID).
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "app/Entry.h"
#include "app/HostedMode.h"
#include "app/PlayerMark.h"
#include "app/QtPlatformChoice.h"
#include "app/QtSaverForm.h"
#include "app/SaverMain.h"
#include "app/ScreenSaver.h"
#include "config/AboutWindow.h"
#include "config/CfgBox.h"
#include "config/ConfigLook.h"
#include "media/StandInFlash.h"
#include "package/FlashProvisioning.h"
#include "platform/LockFileSoundSession.h"
#include "platform/SqliteRegistryStore.h"
#include "platform/qt/QtMainThreadInvoker.h"
#include "platform/qt/ForeignWindow.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/TerminationSignals.h"
#include "trans/TransThread.h"
#ifdef GLIMMER_TEST_RECORDERS
#include "platform/FileRecorders.h"
#endif

using namespace glimmer;

namespace {

// The registration tool: the glimmerbox tool named by $GLIMMERBOX_TOOL, else
// found in PATH.
std::string RegistrationTool() {
  const QByteArray tool = qgetenv("GLIMMERBOX_TOOL");
  return tool.isEmpty() ? std::string("glimmerbox") : tool.toStdString();
}

// A transition still running when the loop ends is aborted; its last
// publications need the event loop, so keep it turning until it is done.
void EndRunningTransition(MainThreadInvoker& invoker) {
  Trans().SkipFinalFrame = true;
  Trans().TransitionAbort = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Trans().TransitionBusy.load() && std::chrono::steady_clock::now() < deadline) {
    invoker.ProcessPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  invoker.ProcessPending();
}

}  // namespace

int main(int argc, char** argv) {
  static_cast<void>(PlayerMarkInBinary());
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  if (const std::string problem = SelectQtPlatform(arguments); !problem.empty()) {
    std::fprintf(stderr, "glimmerbox-player: %s\n", problem.c_str());
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  // A window named on the command line that cannot be drawn in ends the
  // player at once: a daemon or settings dialog reads the status.
  HostedDecision hosted = DecideHostedMode(arguments, std::getenv("XSCREENSAVER_WINDOW"));
  if (hosted.Target.Hosted && hosted.Target.Window == 0) hosted.Target.Window = RootWindowId();
  if (std::optional<std::string> problem = HostWindowProblem(arguments, hosted)) {
    std::fprintf(stderr, "glimmerbox-player: %s\n", problem->c_str());
    return 2;
  }

  std::unique_ptr<SqliteRegistryStore> registry;
  try {
    registry = std::make_unique<SqliteRegistryStore>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glimmerbox-player: %s\n", e.what());
    return 1;
  }
  SystemClock clock;
  StdRandom random;
  QtPlatformServices services;
  Shell* shell = &services.Sh;
  MessageBox* messages = &services.Messages;
  MediaPlayer* media = &services.Media;
#ifdef GLIMMER_TEST_RECORDERS
  // The end-to-end tests' copy of the player: addresses and message boxes go
  // to files. The installed player always opens and shows them.
  std::optional<FileRecordingShell> shellLog;
  std::optional<FileRecordingMessageBox> messageLog;
  if (const char* path = std::getenv("GLIMMER_SHELL_LOG")) shell = &shellLog.emplace(path);
  if (const char* path = std::getenv("GLIMMER_MESSAGEBOX_LOG")) messages = &messageLog.emplace(path);
  std::optional<FileRecordingMediaPlayer> mediaLog;
  if (const char* path = std::getenv("GLIMMER_MEDIA_LOG")) media = &mediaLog.emplace(path, services.Media);
#endif
  StandInFlashControlFactory flash(*registry, services.Canvas, clock);
  Platform platform = services.Make(*registry, clock, random, flash, *shell, *messages, *media);
  PosixProcessRunner processes;
  QtMainThreadInvoker invoker;

  SaverContext context;
  context.ExePath = QCoreApplication::applicationFilePath().toStdString();
  context.Arguments = arguments;
  context.Invoker = &invoker;
  context.Hosted = hosted.Target;
  std::optional<LockFileSoundSession> sound;  // one sound for the daemon's copies
  if (hosted.Target.Hosted) context.Sound = &sound.emplace(SoundLockPath());
  context.ThreadedPrefetch = true;
  if (const char* log = std::getenv("GLIMMER_FRAME_LOG")) context.FrameLogPath = log;

  std::unique_ptr<QtSaverForm> form;
  std::unique_ptr<TSSWindow> window;
  TCfgBox* cfgBox = nullptr;  // a child of the form's CfgBox panel
  std::unique_ptr<TAboutWindow> about;
  bool terminate = false;
  std::string applicationTitle = kDefaultTitle;
  bool endSignalled = false;

  const bool configBox =
      DecideSaverMode(arguments.empty() ? std::string() : arguments[0], hosted.Target.Hosted) == SaverMode::ConfigBox;
  // The program's icon goes on the windows that show one: the configuration
  // box, and message boxes. A saver's full-screen window does not, and
  // reading the icon's pictures would only delay its first picture.
  if (configBox) {
    QApplication::setWindowIcon(ProgramIcon());
  } else {
    services.Messages.SetWindowIconSource(ProgramIcon);
  }
  StartUpSteps steps;
  steps.SetApplicationTitle = [](const std::string&) {};
  steps.CreateMainWindow = [&] {
    form = std::make_unique<QtSaverForm>();
    // GLIMMER_PRESENT=copy: frames are copied through Qt's backing store
    // (for comparing the two).
    form->SetPresentFromMemory(qgetenv("GLIMMER_PRESENT") != "copy");
    form->SetApplicationTitle(kDefaultTitle);
    window = std::make_unique<TSSWindow>(*form, platform, context);
    form->Attach(window.get());
    // Only the configuration box shows the panel's controls; building them
    // (and the fonts they need) would only delay a saver's first picture.
    if (configBox) {
      cfgBox = new TCfgBox(CfgBoxHost(*form), platform, invoker);
      window->SetConfigPanel(cfgBox);
    }
    window->Create();
  };
  steps.DiscardMainWindow = [&] {
    if (form) applicationTitle = form->ApplicationTitle();
    if (form) form->Attach(nullptr);
    window.reset();
    cfgBox = nullptr;
    form.reset();
  };
  steps.InstallFlashControl = [&] {
    const FlashInstallEnv env{processes, *messages, applicationTitle, SystemFolder(), RegistrationTool()};
    InstallFlashControl("", context.ExePath, true, env);
  };
  steps.ShowMessage = [&](const std::string& text, const std::string& caption, unsigned flags) {
    services.Cur.ShowCursor(true);  // the saver's start may have hidden it
    messages->Show(text, caption, flags);
  };
  steps.Terminate = [&] { terminate = true; };
  steps.CreateAboutWindow = [&] {
    if (cfgBox == nullptr) return;  // only the configuration box opens it
    about = std::make_unique<TAboutWindow>(*shell);
    cfgBox->SetAboutWindow(about.get());
  };
  steps.RunMessageLoop = [&] {
    if (terminate || (window && window->EndedInError())) return 1;
    if (endSignalled || !form || form->TerminationRequested()) return 0;
    form->ShowForMode();
    const int status = QApplication::exec();
    return window && window->EndedInError() ? 1 : status;
  };

  // The screen-saver daemon ends a saver with a signal. Every event loop is
  // left first (a password prompt or message box may be open, and closing
  // from inside it would free what it still uses); then the window closes as
  // if by input, but opens no exit link; the transition is awaited and the
  // temporary folder removed at exit.
  TerminationSignals endSignals([&](int) {
    endSignalled = true;
    QCoreApplication::exit(0);
  });

  int result = 0;
  try {
    result = RunStartUp(steps);
  } catch (const std::exception& e) {
    services.Cur.ShowCursor(true);
    messages->Show(e.what(), kDefaultTitle, kMbIconError);
    result = 1;
  }
  if (endSignalled && window) {
    window->EndBySystem();
  } else if (endSignalled && form) {
    form->Close();
  }
  EndRunningTransition(invoker);
  if (form) form->Attach(nullptr);
  window.reset();
  form.reset();
  about.reset();
  return result;
}
