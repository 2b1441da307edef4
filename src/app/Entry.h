// The program entry's start-up: title, main window (with one retry after
// installing the Flash control from the package), About window, message
// loop. The steps are injected so that the order and the retry can be
// tested without a display.
#pragma once

#include <functional>
#include <string>

namespace glimmer {

inline constexpr const char* kFlashMissingMessage = "Unable to find Macromedia Shockwave Flash.";

struct StartUpSteps {
  std::function<void(const std::string& title)> SetApplicationTitle;
  // Creates the main window (mode component and start routine). Throws
  // OleSysError when the Flash control is not registered.
  std::function<void()> CreateMainWindow;
  std::function<void()> DiscardMainWindow;
  std::function<void()> InstallFlashControl;
  std::function<void(const std::string& text, const std::string& caption, unsigned flags)> ShowMessage;
  std::function<void()> Terminate;
  std::function<void()> CreateAboutWindow;
  std::function<int()> RunMessageLoop;
};

// Returns the message loop's result. Errors of the window's creation other
// than the Flash control's pass through.
int RunStartUp(const StartUpSteps& steps);

}  // namespace glimmer
