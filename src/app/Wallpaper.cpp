// F2: the still picture on screen becomes the desktop wallpaper.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "app/SaverMain.h"
#include "gfx/ImageCodec.h"
#include "package/ItemExtraction.h"
#include "platform/RegistryStore.h"

namespace glimmer {

std::string TSSWindow::WallpaperPath() const { return WindowsFolder() + "/Screen Saver Wallpaper.bmp"; }

void TSSWindow::SetCurrentImageAsWallpaper() {
  if (CurrentPicture < 0) return;
  TImage32& image = form_.Image32();
  if (WallpaperNotice) WallpaperNotice(image.Bitmap, "Setting this picture as wallpaper", Point{100, 200});
  image.Repaint();
  std::optional<std::string> copy = ExtractImageItem(context_.ExePath, Data.Pkg, CurrentPicture, kWallpaperPrefix);
  if (!copy) throw std::runtime_error("The picture cannot be copied.");
  const std::string target = WallpaperPath();
  std::string ext;
  if (size_t dot = copy->find_last_of('.'); dot != std::string::npos) ext = copy->substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext != ".bmp") {
    Bitmap32 picture;
    try {
      picture = LoadPictureFile(*copy);
    } catch (...) {
      std::remove(copy->c_str());
      throw;
    }
    WriteFileBytes(target, EncodeBmp(picture, 24));
  } else {
    std::error_code ignored;  // an unchecked copy, as before: the values are written all the same
    std::filesystem::copy_file(*copy, target, std::filesystem::copy_options::overwrite_existing, ignored);
  }
  std::remove(copy->c_str());
  SetWallpaper(target, Data.Settings.Stretch == 1);
}

void TSSWindow::SetWallpaper(const std::string& path, bool stretched) {
  platform_.Registry.Write(kDesktopKey, {{"Wallpaper", RegistryValue::OfString(path)},
                                         {"TileWallpaper", RegistryValue::OfString("0")},
                                         {"WallpaperStyle", RegistryValue::OfString(stretched ? "2" : "0")},
                                         {"WallpaperOriginX", RegistryValue::OfString("0")},
                                         {"WallpaperOriginY", RegistryValue::OfString("0")}});
  platform_.SysParams.ApplyDeskWallpaper(path, stretched);
}

}  // namespace glimmer
