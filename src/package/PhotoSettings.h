// The saver's photo settings beside the package's own: slow pan and zoom
// while a picture is shown (PanZoom, 0 off .. 100 strongest) and the bars
// of a fitted picture filled with a blurred copy of it (FillBehind). Kept
// in the saver's settings key as DWORDs; missing means off, so a saver
// shows its pictures as before unless the user asks. A saver's author may
// suggest values: they travel in a text the player does not read and reach
// the store only when the saver is installed with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// Writes only the values that differ from before (as they were loaded): a
// value the user never set stays unset, for an author's suggestion to fill.
void StoreChangedPhotoSettings(RegistryStore& store, const std::string& key, const PhotoSettings& before,
                               const PhotoSettings& after);

// The author's suggested values, each one given or not.
struct PhotoDefaults {
  std::optional<int> PanZoom;
  std::optional<bool> FillBehind;
  bool Empty() const { return !PanZoom && !FillBehind; }
  bool operator==(const PhotoDefaults&) const = default;
};
// The ExtraData text that carries them: the last reserved one (Reserved15).
inline constexpr int kPhotoDefaultsText = 14;
// "Glimmerbox photo defaults: PanZoom=40 FillBehind=1", the given values only.
std::string EncodePhotoDefaults(const PhotoDefaults& defaults);
// Nothing unless text is such a record; a value out of range is left out.
PhotoDefaults DecodePhotoDefaults(std::string_view text);
// Writes each given value that the key does not hold yet, whatever type a
// held one has: what the user has set stays. Returns the names written.
std::vector<std::string> StoreMissingPhotoSettings(RegistryStore& store, const std::string& key,
                                                   const PhotoDefaults& defaults);

}  // namespace glimmer
