// ConfigPanel: the configuration panel (CfgBox) as the main window sees it.
// The window reads the package and the stored settings; the panel shows them
// on its controls, runs its effect preview and hands the controls' settings
// back when the window closes. The Qt panel lives in src/config.
#pragma once

#include <optional>
#include <string>

#include "package/PhotoSettings.h"
#include "package/ReadData.h"

namespace glimmer {

class ConfigPanel {
 public:
  virtual ~ConfigPanel() = default;
  // While the package is read in configuration mode: the banner picture.
  // Errors are the panel's own; the reader ignores them.
  virtual void LoadBannerImage(const std::string& exePath, const Package& pkg) = 0;
  // The texts and stored settings onto the controls: every setting, the
  // Website button, the pages the package hides.
  virtual void ApplySettings(const SaverData& data) = 0;
  // Shows the panel's parts for this package; returns how many pixels the
  // window's client area loses at the bottom (banner strip, hidden link).
  virtual int ShowControls(const Package& pkg) = 0;
  // The start routine's configuration branch: preview picture and timer,
  // the Sound page and the playlist group by the music count.
  virtual void StartPreview(const Package& pkg) = 0;
  // What the controls show, for storing when the window closes.
  virtual SaverSettings Settings() const = 0;
  // The saver's photo settings, kept under its key beside the package's
  // settings: onto a page of their own, and back (nothing when the panel
  // has no such page).
  virtual void ApplyPhotoSettings(const PhotoSettings& photos) { (void)photos; }
  virtual std::optional<PhotoSettings> PhotoSettingsShown() const { return std::nullopt; }
};

}  // namespace glimmer
