// SystemParameters: the system-wide settings a saver touches: "a screen saver
// is running" and the desktop wallpaper.
#pragma once

#include <string>

namespace glimmer {

class SystemParameters {
 public:
  virtual ~SystemParameters() = default;
  // Tells the system that a saver runs (system keys off) or no longer runs.
  virtual void SetScreenSaverRunning(bool running) = 0;
  // Applies the wallpaper whose values were just written to the registry
  // store; a desktop without a known way to set it is skipped silently.
  virtual void ApplyDeskWallpaper(const std::string& path, bool stretched) = 0;
};

}  // namespace glimmer
