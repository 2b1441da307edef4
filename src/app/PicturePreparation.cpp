/*
 * Decodes a package's image item through a temporary file, filters and scales it, and attaches its
 * mask. The fitting rule is applied twice: during decoding, to choose the decode size, and
 * afterwards, to fix the final size. Mask loading turns failures into an empty bitmap, while
 * picture failures leave as exceptions.
 */
#include "app/PicturePreparation.h"

#include <optional>

#include "gfx/ImageCodec.h"
#include "gfx/Resample.h"
#include "package/ItemExtraction.h"
#include "package/TempFolder.h"
#include "slides/Filters.h"
#include "slides/Fitting.h"

namespace glimmer {

Bitmap32 LoadMaskPicture(const std::string& exePath, const Package& pkg, int maskIndex) {
  try {
    if (maskIndex < 0 || maskIndex >= static_cast<int>(pkg.Masks.size())) return {};
    std::optional<std::string> path = ExtractMask(exePath, pkg, maskIndex);
    if (!path) return {};
    const TempFile file(*path);
    std::vector<uint8_t> bytes = ReadFileBytes(file.Path());
    return DecodeMask(bytes, pkg.Masks[static_cast<size_t>(maskIndex)].Format);
  } catch (...) {
    return {};
  }
}

PreparedPicture PreparePicture(const PictureRequest& request) {
  const Package& pkg = *request.Pkg;
  // A bad index, negative ones included, throws out_of_range here, which is not an ItemFailure.
  const ImageEntry& entry = pkg.Images.at(static_cast<size_t>(request.Index));
  std::optional<std::string> path = ExtractImageItem(request.ExePath, pkg, request.Index);
  if (!path) throw ItemFailure("item cannot be extracted");
  const TempFile file(*path);
  const int mode = request.Stretch;
  const int frameW = request.FrameWidth;
  const int frameH = request.FrameHeight;
  SizedPicture local;
  SizedPicture& decoded = request.Scratch ? *request.Scratch : local;
  try {
    LoadPictureFileForSize(file.Path(), [&](int w, int h) { return PictureTargetSize(mode, frameW, frameH, w, h); },
                           decoded);
  } catch (const PictureTooLarge& e) {
    throw ItemFailure(e.what());
  }
  ApplyFilter(decoded.Pixels, entry.Filter);
  const auto [targetW, targetH] = PictureTargetSize(mode, frameW, frameH, decoded.NaturalWidth, decoded.NaturalHeight);
  Bitmap32 picture;
  if (targetW > 0 && targetH > 0 && (targetW != decoded.Pixels.Width() || targetH != decoded.Pixels.Height())) {
    picture.SetSizeUninit(targetW, targetH);
    DrawScaled(picture, picture.BoundsRect(), decoded.Pixels, ScaleMode::Copy);
  } else {
    // Takes the pixels out of the decoding buffer without a copy; its natural sizes stay readable
    // for the return below.
    picture = std::move(decoded.Pixels);
  }
  std::unique_ptr<Bitmap32> mask;
  // No mask index leaves a null pointer, meaning unmasked; a mask that failed to load is a
  // non-null empty bitmap instead, which hides the picture.
  if (entry.MaskIndex >= 0) mask = std::make_unique<Bitmap32>(LoadMaskPicture(request.ExePath, pkg, entry.MaskIndex));
  return PreparedPicture(std::move(picture), std::move(mask), decoded.NaturalWidth, decoded.NaturalHeight);
}

}  // namespace glimmer
