// Camera-like JPEG files made in code: pixels as a camera stores them, an
// EXIF block with the orientation tag and the date the photo was taken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/Bitmap32.h"

namespace glimmer::fixtures {

struct PhotoExif {
  int Orientation = 0;    // 0: no orientation tag
  std::string DateTaken;  // "YYYY:MM:DD HH:MM:SS" as cameras write it; "": none
  bool LittleEndian = true;
};

// The JPEG of stored (quality q) with an EXIF APP1 segment right after SOI.
std::vector<uint8_t> CameraJpeg(const Bitmap32& stored, int quality, const PhotoExif& exif);

// A photo-like picture: smooth gradients with some detail, so that JPEG
// sizes and decode times are those of real photos rather than of flat
// colour. seed varies it.
Bitmap32 PhotoLikePicture(int width, int height, int seed);

}  // namespace glimmer::fixtures
