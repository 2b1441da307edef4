/*
 * Stands in for the platform services by recording calls and returning answers the test has set.
 * Most fakes append a line to a shared FakeJournal before acting, so a call that then throws or
 * fails is still in the log. Asynchronous events happen only on request: FinishOpen and Complete
 * drive the media player, Fire drives a timer. Handlers run synchronously inside those calls.
 */
#include "platform/FakePlatform.h"

#include <algorithm>
#include <filesystem>

namespace glimmer {

int FakeJournal::IndexOf(const std::string& entry) const {
  auto it = std::find(Entries.begin(), Entries.end(), entry);
  return it == Entries.end() ? -1 : static_cast<int>(it - Entries.begin());
}

int FakeJournal::Count(const std::string& entry) const {
  return static_cast<int>(std::count(Entries.begin(), Entries.end(), entry));
}

int FakeCursor::ShowCursor(bool show) {
  journal_.Add(show ? "cursor.show" : "cursor.hide");
  return Counter.Apply(show);
}

void FakeShell::OpenUrl(const std::string& address) {
  journal_.Add("shell.open " + address);
  Opened.push_back(address);
}

void FakeSystemParameters::SetScreenSaverRunning(bool running) {
  journal_.Add(running ? "spi.running 1" : "spi.running 0");
  ScreenSaverRunning = running;
}

void FakeSystemParameters::ApplyDeskWallpaper(const std::string& path, bool stretched) {
  journal_.Add("spi.wallpaper " + path);
  WallpaperPath = path;
  WallpaperStretched = stretched;
}

bool FakeHotKeys::RegisterHotKey(int id, unsigned modifiers, int virtualKey) {
  journal_.Add("hotkey.register " + std::to_string(id));
  Registered.push_back({id, modifiers, virtualKey});
  return true;
}

// Removes the first entry with this id. Registering does not look for duplicates, so an id
// registered twice needs two calls to disappear.
bool FakeHotKeys::UnregisterHotKey(int id) {
  journal_.Add("hotkey.unregister " + std::to_string(id));
  auto it = std::find_if(Registered.begin(), Registered.end(), [id](const Key& k) { return k.Id == id; });
  if (it == Registered.end()) return false;
  Registered.erase(it);
  return true;
}

void FakeDesktopCapture::CopyDesktop(Bitmap32& canvas, int width, int height) {
  journal_.Add("desktop.copy");
  // The copy is clipped to the canvas, so a request larger than it writes no pixel outside.
  for (int y = 0; y < std::min(height, canvas.Height()); ++y)
    for (int x = 0; x < std::min(width, canvas.Width()); ++x) canvas.Set(x, y, Fill);
}

bool FakePasswordService::VerifyScreenSavePwd() {
  journal_.Add("password.verify");
  ++Prompts;
  if (Answers.empty()) return true;
  bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

void FakePasswordService::PwdChangePassword(uint64_t parentWindow) {
  journal_.Add("password.change " + std::to_string(parentWindow));
}

int FakeMessageBox::Show(const std::string& text, const std::string& caption, unsigned flags) {
  journal_.Add("messagebox " + caption);
  Boxes.push_back({text, caption, flags});
  // The box is already recorded here, so the callback can inspect it in Boxes. The result is kIdOk
  // whatever the flags ask for.
  if (WhileShown) WhileShown();
  return kIdOk;
}

void FakeMediaPlayer::SetNotify(bool notify) {
  journal_.Add(notify ? "media.notify 1" : "media.notify 0");
  notify_ = notify;
}
// A second Open replaces a pending one, whose callback is then never called. With InlineOpens the
// callback runs before Open returns.
void FakeMediaPlayer::Open(std::function<void(bool opened)> onOpened) {
  journal_.Add("media.open " + fileName_);
  open_ = false;
  onOpened_ = std::move(onOpened);
  if (InlineOpens) FinishOpen();
}
void FakeMediaPlayer::FinishOpen() {
  if (!onOpened_) return;
  const auto report = std::move(onOpened_);
  // The callback is detached before it runs, so Opening is already false inside it and a new Open
  // made from there is not wiped out afterwards.
  onOpened_ = nullptr;
  std::error_code ec;
  // The error_code overload reports a missing file through ec instead of throwing. The name is
  // read now, so a SetFileName since Open decides which file is tested.
  const auto size = std::filesystem::file_size(fileName_, ec);
  const bool opened =
      !ec && size > 0 && (Unplayable.empty() || fileName_.find(Unplayable) == std::string::npos);
  journal_.Add(opened ? "media.ready" : "media.unplayable");
  if (opened) {
    open_ = true;
    Opened.push_back(fileName_);
  }
  // Reported last, so that the callback can call Play at once: open_ is already set.
  report(opened);
}
void FakeMediaPlayer::SetSoundOutput(bool on) {
  journal_.Add(on ? "media.sound on" : "media.sound off");
  soundOutput_ = on;
}
void FakeMediaPlayer::Play() {
  journal_.Add("media.play");
  if (!open_) throw MediaError("not open");
}
void FakeMediaPlayer::Stop() { journal_.Add("media.stop"); }
void FakeMediaPlayer::Close() {
  journal_.Add("media.close");
  open_ = false;
  // Dropping the callback cancels a pending open; a later FinishOpen does nothing.
  onOpened_ = nullptr;
}
void FakeMediaPlayer::SetDisplay(void* host) {
  journal_.Add(host != nullptr ? "media.display on" : "media.display off");
  display_ = host;
}
void FakeMediaPlayer::SetDisplayRect(const Rect& rect) {
  journal_.Add("media.rect " + std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()));
}

void FakeMediaPlayer::Complete(NotifyValue value) {
  if (!notify_ || !handler_) return;
  // Cleared before the handler runs, so a handler that calls SetNotify(true) for the next file
  // keeps its request.
  notify_ = false;  // a notification is delivered once per request
  handler_(value);
}

std::unique_ptr<FlashControl> FakeFlashControlFactory::CreateFlashControl(void*) {
  ++Creations;
  journal_.Add("flash.create");
  // Failed attempts count in Creations too: with FailuresLeft at 2, the third call succeeds and
  // Creations is 3.
  if (FailuresLeft > 0) {
    --FailuresLeft;
    throw OleSysError("Class not registered");
  }
  auto control = std::make_unique<FakeFlashControl>();
  Last = control.get();
  return control;
}

void FakeHostCanvas::ShowPicture(void* host, const Rect& bounds, const Bitmap32& picture) {
  Host = host;
  Bounds = bounds;
  Picture = picture;
  ++Shows;
}

void FakeHostCanvas::ClearPicture(void*) { Picture = Bitmap32(); }

ProcessResult FakeProcessRunner::RunAndWait(const std::vector<std::string>& argv) {
  Commands.push_back(argv);
  ProcessResult result;
  // The command is recorded even when the start fails, but Handler is not consulted.
  if (Missing) {
    result.Error = "No such file or directory";
    return result;
  }
  result.Started = true;
  if (Handler) result.ExitCode = Handler(argv);
  return result;
}

void FakeTimer::SetInterval(uint32_t ms) {
  // Setting the same interval does not restart the count. On an enabled timer, going from 1000 to
  // 500 adds one to Starts and a second 500 adds none.
  if (ms == interval_) return;
  interval_ = ms;
  if (enabled_) ++Starts;
}

void FakeTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  journal_.Add(name_ + (enabled ? ".on" : ".off"));
  if (enabled_) ++Starts;
}

bool FakeTimer::Fire() {
  if (!enabled_ || !handler_) return false;
  handler_();
  return true;
}

std::unique_ptr<Timer> FakeTimerFactory::CreateTimer() {
  // Names follow creation order from timer0, so the journal shows entries such as "timer0.on".
  auto timer = std::make_unique<FakeTimer>(journal_, "timer" + std::to_string(Created.size()));
  Created.push_back(timer.get());
  return timer;
}

}  // namespace glimmer
