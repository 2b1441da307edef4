// The saver's photo settings beside the package's own: slow pan and zoom
// while a picture is shown (PanZoom, 0 off .. 100 strongest) and the bars
// of a fitted picture filled with a blurred copy of it (FillBehind). Kept
// in the saver's settings key as DWORDs; missing means off, so a saver
// shows its pictures as before unless the user asks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/RegistryStore.h"

namespace glimmer {

inline constexpr const char* kPanZoomName = "PanZoom";
inline constexpr const char* kFillBehindName = "FillBehind";
inline constexpr int kMaxPanZoom = 100;

struct PhotoSettings {
  int PanZoom = 0;  // 0..100
  bool FillBehind = false;
  bool operator==(const PhotoSettings&) const = default;
};

// A missing, mistyped or unreadable value is off; PanZoom above 100 counts
// as 100.
PhotoSettings LoadPhotoSettings(RegistryStore& store, const std::string& key);
void StorePhotoSettings(RegistryStore& store, const std::string& key, const PhotoSettings& settings);

}  // namespace glimmer
