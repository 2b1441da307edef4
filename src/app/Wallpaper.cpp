// F2: the still picture on screen becomes the desktop wallpaper.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "app/SaverMain.h"
#include "gfx/ImageCodec.h"
#include "package/ItemExtraction.h"
#include "platform/RegistryStore.h"
#include "slides/Font.h"
#include "slides/TextOverlay.h"

namespace glimmer {

namespace {

// Text as a bitmap canvas draws it with its initial font and colours: 8-point
// sans serif, black on an opaque white box.
void DrawCanvasText(Bitmap32& bitmap, const std::string& text, Point at) {
  std::shared_ptr<FontFace> font;
  try {
    font = OpenFont("MS Sans Serif", FontPixelSize(8), false, false);
  } catch (const std::exception&) {
    return;  // no font installed: the notice is only a courtesy
  }
  const std::u32string line = DecodeText(text);
  const int w = font->TextWidth(line);
  const int h = font->Metrics().LineHeight;
  CoverageMask mask(w, h);
  font->RenderLine(line, mask, 0, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int px = at.X + x, py = at.Y + y;
      if (px < 0 || py < 0 || px >= bitmap.Width() || py >= bitmap.Height()) continue;
      bitmap.Set(px, py, mask.At(x, y) != 0 ? 0xFF000000u : 0xFFFFFFFFu);
    }
  }
}

}  // namespace

std::string TSSWindow::WallpaperPath() const { return WindowsFolder() + "/Screen Saver Wallpaper.bmp"; }

void TSSWindow::SetCurrentImageAsWallpaper() {
  // No still picture on screen (a movie, or a package without pictures).
  if (CurrentPicture < 0 || CurrentPicture >= ImageCount()) return;
  TImage32& image = form_.Image32();
  DrawCanvasText(image.Bitmap, "Setting this picture as wallpaper", Point{100, 200});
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
