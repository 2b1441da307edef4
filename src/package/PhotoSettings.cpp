#include "package/PhotoSettings.h"

#include <algorithm>

namespace glimmer {

PhotoSettings LoadPhotoSettings(RegistryStore& store, const std::string& key) {
  PhotoSettings s;
  try {
    if (auto v = store.ReadInteger(key, kPanZoomName)) s.PanZoom = static_cast<int>(std::min<uint32_t>(*v, kMaxPanZoom));
  } catch (const RegistryError&) {
  }
  try {
    if (auto v = store.ReadInteger(key, kFillBehindName)) s.FillBehind = *v != 0;
  } catch (const RegistryError&) {
  }
  return s;
}

void StorePhotoSettings(RegistryStore& store, const std::string& key, const PhotoSettings& settings) {
  store.Write(key, {{kPanZoomName, RegistryValue::OfDWord(static_cast<uint32_t>(settings.PanZoom))},
                    {kFillBehindName, RegistryValue::OfDWord(settings.FillBehind ? 1 : 0)}});
}

}  // namespace glimmer
