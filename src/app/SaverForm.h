// What the saver's logic needs from its window: the form that TScreenSaver
// prepares for a mode and that TSSWindow shows the slideshow in. The Qt
// window implements it; tests use a recording form.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "trans/Image32.h"
#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmer {

enum class WindowState { Normal, Minimized, Maximized };
enum class BorderStyle { Sizeable, None, Dialog };

// A panel owned by the form (CfgBox, PanelDisplay).
class FormPanel {
 public:
  virtual ~FormPanel() = default;
  virtual std::string Name() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  virtual Rect Bounds() const = 0;  // in the form's client coordinates
  virtual void SetBounds(const Rect& bounds) = 0;
  virtual void BringToFront() = 0;
  // The native widget a child control (the Flash control) is placed in.
  virtual void* NativeHost() = 0;
};

// The borderless window that covers the second monitor, with its image.
class SecondScreenForm {
 public:
  virtual ~SecondScreenForm() = default;
  virtual TImage32& Image32() = 0;
};

class SaverForm {
 public:
  virtual ~SaverForm() = default;

  // Window set-up for the modes.
  virtual void HideApplicationWindow() = 0;
  // The application's own window becomes a tool window (no taskbar button),
  // optionally on top.
  virtual void SetApplicationToolWindow(bool topmost) = 0;
  // Makes the form a disabled child of a foreign window; false when that
  // window does not exist.
  virtual bool EmbedInto(uint64_t parentWindow) = 0;
  // Client area of the foreign window the form is embedded in, where the
  // form can tell; the form then follows that window's size by itself.
  virtual std::optional<Rect> HostClientRect() const { return std::nullopt; }
  virtual void SetWindowState(WindowState state) = 0;
  virtual WindowState GetWindowState() const = 0;
  virtual void SetBorderStyle(BorderStyle style) = 0;
  virtual void SetStayOnTop(bool onTop) = 0;
  // Outer bounds, in screen (or parent client) coordinates.
  virtual Rect Bounds() const = 0;
  virtual void SetBounds(const Rect& bounds) = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  // Scales every child control's position and size by numerator/denominator.
  virtual void ScaleControls(int numerator, int denominator) = 0;
  virtual void CenterOnScreen() = 0;
  virtual std::vector<FormPanel*> Panels() = 0;
  // The window hook that refuses the system's "start a screen saver"
  // command while the saver runs.
  virtual void SetSystemCommandHook(bool installed) = 0;
  // Queues the end of the application; start-up finishes first.
  virtual void TerminateApplication() = 0;
  virtual bool TerminationRequested() const = 0;
  // Size of the primary screen.
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;

  // The slideshow's side.
  virtual void SetApplicationTitle(const std::string& title) = 0;
  virtual std::string ApplicationTitle() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetColor(uint32_t color) = 0;  // 0x00BBGGRR
  virtual TImage32& Image32() = 0;
  // Runs fn once, on the main thread, when the window has shown Image32's
  // picture (the window system has read it); at once where that cannot be
  // told.
  virtual void WhenPictureShown(std::function<void()> fn) { fn(); }
  virtual FormPanel& PanelDisplay() = 0;
  // PrImage: the preview picture, stretched over the window; hides Image32.
  virtual void ShowPreviewPicture(const Bitmap32& picture) = 0;
  virtual void Hide() = 0;
  // Closes the window: runs the close handler (TSSWindow::FormClose) once,
  // then ends the application.
  virtual void Close() = 0;
  // Installs or removes the application-wide input filter.
  virtual void SetMessageHook(bool installed) = 0;
  virtual std::unique_ptr<SecondScreenForm> CreateSecondForm(const Rect& bounds) = 0;
};

}  // namespace glimmer
