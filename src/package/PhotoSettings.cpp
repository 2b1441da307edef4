/*
 * Loads and stores the two photo settings as registry DWORDs, and carries an author's suggested
 * values as a line of text. Both storing functions build their values through PhotoValues, so a
 * change can be found by comparing name and value pairs. Suggestions are encoded to text, decoded
 * again, and then written only where the key holds no value yet.
 */
#include "package/PhotoSettings.h"

#include <algorithm>
#include <charconv>

namespace glimmer {

PhotoSettings LoadPhotoSettings(RegistryStore& store, const std::string& key) {
  PhotoSettings s;
  try {
    // Clamped while still unsigned: 0xFFFFFFFF becomes 100, whereas casting first would give -1.
    if (auto v = store.ReadInteger(key, kPanZoomName)) s.PanZoom = static_cast<int>(std::min<uint32_t>(*v, kMaxPanZoom));
  } catch (const RegistryError&) {
  }
  // A separate try, so that a failed read of one value does not lose the other.
  try {
    if (auto v = store.ReadInteger(key, kFillBehindName)) s.FillBehind = *v != 0;
  } catch (const RegistryError&) {
  }
  return s;
}

namespace {

// The settings as they are stored, one value each.
RegistryValues PhotoValues(const PhotoSettings& settings) {
  return {{kPanZoomName, RegistryValue::OfDWord(static_cast<uint32_t>(settings.PanZoom))},
          {kFillBehindName, RegistryValue::OfDWord(settings.FillBehind ? 1 : 0)}};
}

}  // namespace

void StorePhotoSettings(RegistryStore& store, const std::string& key, const PhotoSettings& settings) {
  store.Write(key, PhotoValues(settings));
}

void StoreChangedPhotoSettings(RegistryStore& store, const std::string& key, const PhotoSettings& before,
                               const PhotoSettings& after) {
  const RegistryValues was = PhotoValues(before);
  RegistryValues changed;
  // Going from PanZoom 0 to 40 with FillBehind unchanged collects only the PanZoom pair; with no
  // change at all the store is not touched.
  for (const auto& value : PhotoValues(after))
    if (std::find(was.begin(), was.end(), value) == was.end()) changed.push_back(value);
  if (!changed.empty()) store.Write(key, changed);
}

namespace {

constexpr std::string_view kDefaultsMark = "Glimmerbox photo defaults:";

std::optional<int> Number(std::string_view s, int low, int high) {
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be the number: "40" passes, while "40x", "+40" and an empty text give
  // nothing.
  if (ec != std::errc() || end != s.data() + s.size() || v < low || v > high) return std::nullopt;
  return v;
}

}  // namespace

std::string EncodePhotoDefaults(const PhotoDefaults& defaults) {
  std::string text(kDefaultsMark);
  if (defaults.PanZoom) text += std::string(" ") + kPanZoomName + "=" + std::to_string(*defaults.PanZoom);
  if (defaults.FillBehind) text += std::string(" ") + kFillBehindName + "=" + (*defaults.FillBehind ? "1" : "0");
  return text;
}

PhotoDefaults DecodePhotoDefaults(std::string_view text) {
  PhotoDefaults d;
  if (text.substr(0, kDefaultsMark.size()) != kDefaultsMark) return d;
  text.remove_prefix(kDefaultsMark.size());
  while (!text.empty()) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    // For the last word find returns npos, and substr then takes the rest of the text.
    const std::string_view word = text.substr(0, text.find(' '));
    text.remove_prefix(word.size());
    const size_t eq = word.find('=');
    // Words without "=" and unknown names are skipped, so further words in the text do no harm to
    // the known ones.
    if (eq == std::string_view::npos) continue;
    const std::string_view name = word.substr(0, eq), value = word.substr(eq + 1);
    if (name == kPanZoomName) {
      // If the name is repeated the last one counts, and an invalid last one clears the value; an
      // invalid FillBehind leaves an earlier one in place.
      d.PanZoom = Number(value, 0, kMaxPanZoom);
    } else if (name == kFillBehindName) {
      if (const auto v = Number(value, 0, 1)) d.FillBehind = *v == 1;
    }
  }
  return d;
}

std::vector<std::string> StoreMissingPhotoSettings(RegistryStore& store, const std::string& key,
                                                   const PhotoDefaults& defaults) {
  RegistryValues missing;
  if (defaults.PanZoom && !store.Read(key, kPanZoomName))
    missing.emplace_back(kPanZoomName, RegistryValue::OfDWord(static_cast<uint32_t>(*defaults.PanZoom)));
  if (defaults.FillBehind && !store.Read(key, kFillBehindName))
    missing.emplace_back(kFillBehindName, RegistryValue::OfDWord(*defaults.FillBehind ? 1 : 0));
  std::vector<std::string> names;
  if (missing.empty()) return names;
  store.Write(key, missing);
  // Collected after the write, so a write that throws reports no names.
  for (const auto& [name, value] : missing) names.push_back(name);
  return names;
}

}  // namespace glimmer
