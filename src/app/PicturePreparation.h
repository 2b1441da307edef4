// Turns one still-picture item of the package into a PreparedPicture: the
// item extracted, decoded at the size it will be drawn at, turned upright,
// filtered, scaled to its target size, and its mask loaded. Touches nothing
// but its arguments and the item's temporary file, so it may run on a worker.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "gfx/Bitmap32.h"
#include "gfx/ImageCodec.h"
#include "package/PackageReader.h"
#include "slides/PictureCache.h"

namespace glimmer {

// An item that can never be shown in this run: it cannot be extracted, or
// it is a decompression bomb. A picture that merely does not decode is no
// ItemFailure: it is tried again when it next comes up.
class ItemFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PictureRequest {
  std::string ExePath;
  std::shared_ptr<const Package> Pkg;
  int Index = 0;
  int FrameWidth = 0;
  int FrameHeight = 0;
  int Stretch = 0;  // the fitting mode in force for the item
  // Decoding buffer kept from one preparation to the next (one at a time).
  std::shared_ptr<SizedPicture> Scratch;
};

// Throws ItemFailure for an item that will never be shown; other exceptions
// (PictureError for data that does not decode, out of memory) leave it to be
// tried again.
PreparedPicture PreparePicture(const PictureRequest& request);

// Mask index of the package decoded; an empty bitmap when it cannot be
// loaded (an empty mask hides the picture).
Bitmap32 LoadMaskPicture(const std::string& exePath, const Package& pkg, int maskIndex);

}  // namespace glimmer
