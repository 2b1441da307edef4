// Test doubles for the player's logic: a recording form, the fake platform
// bundle, an invoker pumped by the test thread, and package fixtures.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/SaverMain.h"
#include "gfx/ImageCodec.h"
#include "package/PackageWriter.h"
#include "platform/FakeServices.h"
#include "trans/TransThread.h"

namespace glimmer::testing {

class FakePanel final : public FormPanel {
 public:
  FakePanel(std::string name, Rect bounds) : name_(std::move(name)), bounds_(bounds) {}
  std::string Name() const override { return name_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const override { return visible_; }
  Rect Bounds() const override { return bounds_; }
  void SetBounds(const Rect& bounds) override { bounds_ = bounds; }
  void BringToFront() override { front_ = true; }
  void* NativeHost() override { return this; }
  bool front_ = false;

 private:
  std::string name_;
  Rect bounds_;
  bool visible_ = true;
};

// Counts itself in `live` while it exists, and the pictures presented on it.
class FakeSecondForm final : public SecondScreenForm {
 public:
  FakeSecondForm(const Rect& b, int& live) : live_(live) {
    image.SetViewSize(b.Width(), b.Height());
    image.OnPresent = [this](const Rect&) { ++Presents; };
    ++live_;
  }
  ~FakeSecondForm() override { --live_; }
  TImage32& Image32() override { return image; }
  TImage32 image;
  int Presents = 0;

 private:
  int& live_;
};

// Records what is done to the window; Close runs the close handler once.
class FakeForm final : public SaverForm {
 public:
  FakeForm(FakeJournal& journal, int screenW = 800, int screenH = 600)
      : journal_(journal), screenW_(screenW), screenH_(screenH) {
    SetBounds(SizeRect(640, 480));
  }
  TSSWindow* Window = nullptr;

  void HideApplicationWindow() override { journal_.Add("form.hideapp"); }
  void SetApplicationToolWindow(bool) override {}
  bool EmbedInto(uint64_t parent) override {
    journal_.Add("form.embed " + std::to_string(parent));
    EmbeddedIn = parent;
    return true;
  }
  std::optional<Rect> HostClientRect() const override { return EmbeddedIn != 0 ? HostRect : std::nullopt; }
  // A host window that changed size: the form's "screen" is the host.
  void SetScreenSize(int w, int h) {
    screenW_ = w;
    screenH_ = h;
    HostRect = SizeRect(w, h);
    SetBounds(SizeRect(w, h));
  }
  void SetWindowState(WindowState s) override {
    State = s;
    if (s == WindowState::Maximized) SetBounds(SizeRect(screenW_, screenH_));
  }
  WindowState GetWindowState() const override { return State; }
  void SetBorderStyle(BorderStyle b) override { Border = b; }
  void SetStayOnTop(bool onTop) override { OnTop = onTop; }
  Rect Bounds() const override { return bounds_; }
  void SetBounds(const Rect& b) override {
    bounds_ = b;
    image_.SetViewSize(b.Width(), b.Height());
  }
  void SetClientSize(int w, int h) override { SetBounds(Rect{bounds_.Left, bounds_.Top, bounds_.Left + w, bounds_.Top + h}); }
  int ClientWidth() const override { return bounds_.Width(); }
  int ClientHeight() const override { return bounds_.Height(); }
  void ScaleControls(int n, int d) override { journal_.Add("form.scale " + std::to_string(n) + "/" + std::to_string(d)); }
  void CenterOnScreen() override { Centered = true; }
  std::vector<FormPanel*> Panels() override { return {&PanelDisplayPanel, &CfgBox}; }
  void SetSystemCommandHook(bool installed) override { journal_.Add(installed ? "form.syshook 1" : "form.syshook 0"); }
  void TerminateApplication() override {
    journal_.Add("form.terminate");
    Terminated = true;
  }
  bool TerminationRequested() const override { return Terminated; }
  int ScreenWidth() const override { return screenW_; }
  int ScreenHeight() const override { return screenH_; }
  void SetApplicationTitle(const std::string& t) override { title_ = t; }
  std::string ApplicationTitle() const override { return title_; }
  void SetCaption(const std::string& c) override { Caption = c; }
  void SetColor(uint32_t c) override { Color = c; }
  TImage32& Image32() override { return image_; }
  FormPanel& PanelDisplay() override { return PanelDisplayPanel; }
  void ShowPreviewPicture(const Bitmap32& p) override {
    journal_.Add("form.preview");
    Preview = p;
  }
  void Hide() override { journal_.Add("form.hide"); }
  void Close() override {
    journal_.Add("form.close");
    ++Closes;
    if (Window != nullptr && !Window->Closed()) Window->FormClose();
  }
  void SetMessageHook(bool installed) override {
    journal_.Add(installed ? "form.hook 1" : "form.hook 0");
    Hooked = installed;
  }
  std::unique_ptr<SecondScreenForm> CreateSecondForm(const Rect& b) override {
    journal_.Add("form.second");
    auto form = std::make_unique<FakeSecondForm>(b, LiveSecondForms);
    SecondForms.push_back(form.get());
    return form;
  }
  // The forms for further monitors in the order made; the window owns them,
  // so they are valid only while LiveSecondForms counts them.
  std::vector<FakeSecondForm*> SecondForms;
  int LiveSecondForms = 0;

  WindowState State = WindowState::Normal;
  BorderStyle Border = BorderStyle::Sizeable;
  bool OnTop = false, Centered = false, Terminated = false, Hooked = false;
  uint64_t EmbeddedIn = 0;
  std::optional<Rect> HostRect;  // the embedding host's size, where known
  int Closes = 0;
  uint32_t Color = 0xFFFFFFFF;
  std::string Caption;
  Bitmap32 Preview;
  FakePanel PanelDisplayPanel{"PanelDisplay", Rect{0, 0, 320, 240}};
  FakePanel CfgBox{"CfgBox", Rect{0, 0, 505, 381}};

 private:
  FakeJournal& journal_;
  int screenW_, screenH_;
  Rect bounds_;
  TImage32 image_;
  std::string title_ = kDefaultTitle;
};

// A main thread for tests: work invoked from other threads waits until the
// test thread pumps it.
class PumpInvoker final : public MainThreadInvoker {
 public:
  PumpInvoker() : main_(std::this_thread::get_id()) {}
  void Invoke(const std::function<void()>& fn) override;
  void Post(std::function<void()> fn) override;
  void ProcessPending() override;
  // Pumps until pred holds (or about 10 s of attempts).
  bool PumpUntil(const std::function<bool()>& pred);

 private:
  std::thread::id main_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

// A solid picture as a BMP file.
std::vector<uint8_t> SolidBmp(int w, int h, Pixel p);
// A package of n solid pictures (colours from Palette), written to a file in
// a fresh temporary folder; returns its path.
PackageContent PicturePackage(int n);
std::string WritePackageFile(const PackageContent& content);
Pixel Palette(int i);
// Which of the first six palette colours a pixel is (-1 for none): the item
// a screen of solid pictures shows.
int PaletteIndex(Pixel p);

// A window on fakes, ready for Create().
struct SaverUnderTest {
  explicit SaverUnderTest(std::vector<std::string> args, const std::string& exe = "", int screenW = 800, int screenH = 600,
                          HostedTarget hosted = {}, bool threadedPrefetch = false);
  ~SaverUnderTest();
  FakeServices S;
  FakeSoundSession Sound;  // the session's sound, for hosted copies
  FakeForm Form;
  PumpInvoker Invoker;
  std::unique_ptr<TSSWindow> Window;
  FakeTimer& ItemTimer() { return *S.Timers.Created.at(0); }
};

// Resets the transition driver's flags between tests.
void ResetTransitionFlags();

}  // namespace glimmer::testing
