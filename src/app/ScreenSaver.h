// TScreenSaver: turns the command line into one of the four saver modes,
// prepares the host form for it, fires the mode events, checks the password
// when the saver is asked to end, and undoes its system changes when freed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/SaverForm.h"
#include "platform/Platform.h"
#include "platform/RegistryStore.h"

namespace glimmer {

enum class TConfigBoxStyle { cbsMessageDlg, cbsPanel };

// Handlers of the mode events take the component as their sender.
class TScreenSaver;
using TScreenSaverEvent = std::function<void(TScreenSaver& sender)>;
using TOnPreviewEvent = TScreenSaverEvent;
using TOnMainSaverEvent = TScreenSaverEvent;
using TOnConfigBoxEvent = TScreenSaverEvent;
using TOnPasswordSetEvent = TScreenSaverEvent;
using TOnBeforePreviewEvent = TScreenSaverEvent;
using TOnBeforeMainSaverEvent = TScreenSaverEvent;
using TOnBeforeConfigBoxEvent = TScreenSaverEvent;
using TOnBeforePasswordSetEvent = TScreenSaverEvent;

inline constexpr const char* kDesktopKey = "Control Panel\\Desktop";
inline constexpr int kPreviewWidth = 152;
inline constexpr int kPreviewHeight = 112;

// A window id argument: decimal, or hexadecimal with 0x; nullopt otherwise.
std::optional<uint64_t> ParseWindowId(const std::string& text);

// The mode a command line starts: hosted by a daemon, the preview (/p), the
// saver (/s), the password change (/a), or else the configuration box.
enum class SaverMode { Hosted, Preview, Saver, Password, ConfigBox };
SaverMode DecideSaverMode(const std::string& firstArgument, bool hosted);

class TScreenSaver {
 public:
  // arguments: the command line without the program name.
  TScreenSaver(SaverForm& hostForm, const Platform& platform, std::vector<std::string> arguments);
  ~TScreenSaver();
  TScreenSaver(const TScreenSaver&) = delete;
  TScreenSaver& operator=(const TScreenSaver&) = delete;

  bool AutoEnable = true;
  bool AutoMaximize = true;
  bool AutoBorderLess = true;
  bool AutoOnTop = true;
  bool AutoMouseHide = true;
  bool AutoPanelHide = true;
  bool PreviewWindow = true;
  bool MainScreenSaver = true;
  bool ConfigurationBox = true;
  TConfigBoxStyle ConfigurationBoxStyle = TConfigBoxStyle::cbsMessageDlg;
  FormPanel* ConfigurationBoxPanel = nullptr;
  std::string ConfigurationBoxMessage = "Glimmerbox screen saver component";
  bool SystemKeysDisabled = true;
  bool PasswordSetting = true;
  // Hosted mode (a Linux screen-saver daemon's hack): drawn in HostWindow
  // (the root window when 0), everything else the saver mode, but input,
  // cursor and password left to the daemon. Set before Loaded.
  bool HostedMode = false;
  uint64_t HostWindow = 0;

  TOnPreviewEvent OnPreviewActive;
  TOnMainSaverEvent OnMainSaverActive;
  TOnConfigBoxEvent OnConfigBoxActive;
  TOnPasswordSetEvent OnPasswordSet;
  TOnBeforePreviewEvent OnBeforePreviewActive;
  TOnBeforeMainSaverEvent OnBeforeMainSaverActive;
  TOnBeforeConfigBoxEvent OnBeforeConfigBoxActive;
  TOnBeforePasswordSetEvent OnBeforePasswordSet;

  // Called once the form is built: finds the configuration panel and, with
  // AutoEnable, starts the mode.
  void Loaded();
  void StartMode();
  // True when the saver may end.
  bool VerifyPassword();
  // Reads the desktop's saver values ("ScreenSaveUsePassword"); the saver
  // mode does it at its start, and later errors of the store keep them.
  void ReadDesktopValues();

  std::string ModeLetter() const;
  bool Hooked() const { return hooked_; }

 private:
  void ShowPreview();
  void ShowMainSaver();
  void ShowHosted();
  void ShowConfigBox();
  void ChangePassword();
  void HookWindow();
  void UnhookWindow();
  void Fire(const TScreenSaverEvent& event);
  std::string Argument(size_t index) const;

  SaverForm& HostForm;
  Platform platform_;
  std::vector<std::string> arguments_;
  bool hooked_ = false;
  std::optional<bool> usePassword_;  // unset until the desktop values are read
};

// Whether ending the saver asks for the password, from the desktop's value
// (nullopt: missing) or, when the store could not be read, never letting the
// user out unasked.
bool UsesPassword(const std::optional<RegistryValue>& value, bool storeReadable);

}  // namespace glimmer
