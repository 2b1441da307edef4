/*
 * Turns the command line and the hosted flag into one run mode and prepares the host form for it.
 * Loaded checks the configuration panel and, with AutoEnable, goes on to StartMode, which carries
 * out the choice of DecideSaverMode. Each mode fires its "before" event, arranges the window, then
 * fires its "active" event, so handlers of the latter find the form already placed. The password
 * flag read from the registry is kept in usePassword_ for VerifyPassword. The destructor takes
 * back the system-wide changes: command hook, screen-saver flag and cursor.
 */
#include "app/ScreenSaver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "app/ModeLetter.h"
#include "platform/RegistryStore.h"

namespace glimmer {

// Accepts decimal, or hexadecimal after 0x or 0X. Empty text, a sign, a space or any other foreign
// character gives no value rather than a partial one. A bare "0x" is too short for the prefix
// test, is read as decimal and fails at the x.
std::optional<uint64_t> ParseWindowId(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int base = 10;
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits = digits.substr(2);
  }
  uint64_t value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
      d = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    // Tests before multiplying, so the result stays within 32 bits. With 429496729 read so far, a
    // next digit 5 passes (4294967290 / 10 = 429496729), giving 4294967295; a 6 lowers the limit
    // to 429496728 and is refused.
    if (value > (UINT32_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  return value;
}

// An unreadable store counts as "password on", so a read error cannot unlock the screen; a value
// that is merely absent means off. Text is parsed as decimal: "1" is on, while "0", empty or
// non-numeric text is off.
bool UsesPassword(const std::optional<RegistryValue>& value, bool storeReadable) {
  if (!storeReadable) return true;
  if (!value) return false;
  const long flag = value->Type == RegistryType::DWord ? static_cast<long>(value->DWord)
                                                       : std::strtol(value->String.c_str(), nullptr, 10);
  return flag != 0;
}

TScreenSaver::TScreenSaver(SaverForm& hostForm, const Platform& platform, std::vector<std::string> arguments)
    : HostForm(hostForm), platform_(platform), arguments_(std::move(arguments)) {}

TScreenSaver::~TScreenSaver() {
  UnhookWindow();
  if (SystemKeysDisabled) platform_.SysParams.SetScreenSaverRunning(false);
  if (AutoMouseHide) platform_.Cur.ShowCursor(true);
}

// A missing argument reads as empty text, so callers need no count check.
std::string TScreenSaver::Argument(size_t index) const {
  return index < arguments_.size() ? arguments_[index] : std::string();
}

std::string TScreenSaver::ModeLetter() const { return glimmer::ModeLetter(Argument(0)); }

void TScreenSaver::Fire(const TScreenSaverEvent& event) {
  if (event) event(*this);
}

void TScreenSaver::Loaded() {
  std::vector<FormPanel*> panels = HostForm.Panels();
  // The pointer is only compared with the form's own panels here, and is not dereferenced until it
  // is found among them. Otherwise the message box style replaces the panel.
  bool owned = ConfigurationBoxPanel != nullptr &&
               std::find(panels.begin(), panels.end(), ConfigurationBoxPanel) != panels.end();
  if (!owned) {
    ConfigurationBoxStyle = TConfigBoxStyle::cbsMessageDlg;
    ConfigurationBoxPanel = nullptr;
  } else if (AutoPanelHide) {
    ConfigurationBoxPanel->SetVisible(false);
  }
  if (AutoEnable) StartMode();
}

// Hosting wins over whatever the arguments say. A letter other than P, S or A leads to the
// configuration.
SaverMode DecideSaverMode(const std::string& firstArgument, bool hosted) {
  if (hosted) return SaverMode::Hosted;
  const std::string mode = glimmer::ModeLetter(firstArgument);
  if (mode == "P") return SaverMode::Preview;
  if (mode == "S") return SaverMode::Saver;
  if (mode == "A") return SaverMode::Password;
  return SaverMode::ConfigBox;
}

void TScreenSaver::StartMode() {
  switch (DecideSaverMode(Argument(0), HostedMode)) {
    case SaverMode::Hosted:
      ShowHosted();
      break;
    case SaverMode::Preview:
      ShowPreview();
      break;
    case SaverMode::Saver:
      ShowMainSaver();
      break;
    case SaverMode::Password:
      ChangePassword();
      break;
    case SaverMode::ConfigBox:
      ShowConfigBox();
      break;
  }
}

void TScreenSaver::ShowPreview() {
  Fire(OnBeforePreviewActive);
  if (PreviewWindow) {
    HostForm.HideApplicationWindow();
    HostForm.SetApplicationToolWindow(true);
    // Without a valid window number the form is neither embedded nor resized, yet OnPreviewActive
    // still fires.
    if (std::optional<uint64_t> parent = ParseWindowId(Argument(1))) {
      HostForm.EmbedInto(*parent);
      if (AutoMaximize) HostForm.SetBounds(SizeRect(HostForm.ScreenWidth(), HostForm.ScreenHeight()));
      // The host's own size where the form can tell (the preview follows
      // it from then on); Windows' fixed preview size otherwise.
      const Rect target = HostForm.HostClientRect().value_or(SizeRect(kPreviewWidth, kPreviewHeight));
      // Read after the optional enlargement to screen size and before the final bounds are set,
      // because the controls are scaled from this width to the target's. Zero is left out as a
      // base for scaling.
      int width = HostForm.Bounds().Width();
      if (width > 0) HostForm.ScaleControls(target.Width(), width);
      HostForm.SetBounds(target);
    }
  }
  Fire(OnPreviewActive);
}

void TScreenSaver::ShowMainSaver() {
  Fire(OnBeforeMainSaverActive);
  if (MainScreenSaver) {
    HostForm.HideApplicationWindow();
    if (SystemKeysDisabled) platform_.SysParams.SetScreenSaverRunning(true);
    if (AutoMouseHide) platform_.Cur.ShowCursor(false);
    ReadDesktopValues();
    if (AutoMaximize) HostForm.SetWindowState(WindowState::Maximized);
    if (AutoBorderLess) HostForm.SetBorderStyle(BorderStyle::None);
    if (AutoOnTop) HostForm.SetStayOnTop(true);
  }
  // Hooked even when MainScreenSaver is off and the window was left as it is.
  HookWindow();
  Fire(OnMainSaverActive);
}

// No cursor hiding, no system keys, no window hook: the daemon owns them.
void TScreenSaver::ShowHosted() {
  Fire(OnBeforeMainSaverActive);
  HostForm.HideApplicationWindow();
  HostForm.SetApplicationToolWindow(false);
  // The size is taken over only if embedding worked and the host's rectangle is known; the event
  // below fires either way, and it is the same one as in full-screen mode.
  if (HostForm.EmbedInto(HostWindow)) {
    if (std::optional<Rect> host = HostForm.HostClientRect()) HostForm.SetBounds(*host);
  }
  Fire(OnMainSaverActive);
}

void TScreenSaver::ShowConfigBox() {
  Fire(OnBeforeConfigBoxActive);
  if (ConfigurationBox && ConfigurationBoxStyle == TConfigBoxStyle::cbsPanel && ConfigurationBoxPanel != nullptr) {
    const std::string name = ConfigurationBoxPanel->Name();
    for (FormPanel* panel : HostForm.Panels())
      if (panel->Name() != name) panel->SetVisible(false);
    // The size is kept from before the panel is moved to the top left corner, and the form's
    // client area is then fitted to it.
    Rect bounds = ConfigurationBoxPanel->Bounds();
    ConfigurationBoxPanel->SetVisible(true);
    ConfigurationBoxPanel->SetBounds(SizeRect(bounds.Width(), bounds.Height()));
    ConfigurationBoxPanel->BringToFront();
    HostForm.SetWindowState(WindowState::Normal);
    HostForm.SetBorderStyle(BorderStyle::Dialog);
    HostForm.SetClientSize(bounds.Width(), bounds.Height());
    HostForm.CenterOnScreen();
  }
  if (ConfigurationBox && ConfigurationBoxStyle == TConfigBoxStyle::cbsMessageDlg) {
    if (HostForm.GetWindowState() != WindowState::Normal) HostForm.SetWindowState(WindowState::Normal);
    Rect bounds = HostForm.Bounds();
    // Moves the form off to the left while the message is up: the old Left cancels out, so a width
    // of 640 gives a new left edge of -740 and a right edge of -100.
    HostForm.SetBounds(Offset(bounds, -bounds.Width() - 100 - bounds.Left, 0));
    platform_.Messages.Show(ConfigurationBoxMessage, HostForm.ApplicationTitle(), kMbIconInformation | kMbOk);
    Fire(OnConfigBoxActive);
    HostForm.TerminateApplication();
    // The event has already fired in this branch; going on would fire it a second time.
    return;
  }
  Fire(OnConfigBoxActive);
}

void TScreenSaver::ChangePassword() {
  Fire(OnBeforePasswordSet);
  if (PasswordSetting) {
    HostForm.HideApplicationWindow();
    HostForm.SetWindowState(WindowState::Minimized);
    HostForm.SetApplicationToolWindow(true);
    std::string upper = Argument(1);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Upper-casing the text does no harm, since the parser takes 0X and capital digits. An invalid
    // or missing number becomes parent 0.
    uint64_t parent = ParseWindowId(upper).value_or(0);
    if (platform_.Passwords.HasPasswordChange()) platform_.Passwords.PwdChangePassword(parent);
  }
  Fire(OnPasswordSet);
  if (PasswordSetting) HostForm.TerminateApplication();
}

// True means the saver may end. The cursor is shown first so that the password prompt can be used,
// and is hidden again only when the answer is refused and the saver goes on.
bool TScreenSaver::VerifyPassword() {
  if (AutoMouseHide) platform_.Cur.ShowCursor(true);
  if (ModeLetter() != "S") return true;
  // Reads the setting now if the start did not, as when MainScreenSaver is off. ReadDesktopValues
  // assigns usePassword_ on both its paths, so the dereference below has a value.
  if (!usePassword_) ReadDesktopValues();
  if (!*usePassword_) return true;
  if (!platform_.Passwords.HasVerifier()) return true;
  bool result = platform_.Passwords.VerifyScreenSavePwd();
  if (!result && AutoMouseHide) platform_.Cur.ShowCursor(false);
  return result;
}

void TScreenSaver::ReadDesktopValues() {
  std::optional<RegistryValue> use;
  bool readable = true;
  try {
    if (platform_.Registry.KeyExists(kDesktopKey)) use = platform_.Registry.Read(kDesktopKey, "ScreenSaveUsePassword");
  } catch (const std::exception& e) {
    // The failure is passed on as a flag instead of an exception, so the saver still starts and
    // UsesPassword decides for the password.
    readable = false;
    std::fprintf(stderr, "glimmerbox-player: the desktop's password setting cannot be read (%s); the password is asked\n",
                 e.what());
  }
  usePassword_ = UsesPassword(use, readable);
}

void TScreenSaver::HookWindow() {
  HostForm.SetSystemCommandHook(true);
  hooked_ = true;
}

void TScreenSaver::UnhookWindow() {
  // Makes a repeated call harmless, and leaves the form's hook alone in modes that never set it.
  if (!hooked_) return;
  HostForm.SetSystemCommandHook(false);
  hooked_ = false;
}

}  // namespace glimmer
