// The effect preview's two built-in pictures (ImgPT1, ImgPT2), drawn in code.
#pragma once

#include "gfx/Bitmap32.h"

namespace glimmer {

inline constexpr int kPreviewPictureWidth = 119;
inline constexpr int kPreviewPictureHeight = 95;

// ImgPT1: a blue sky with white clouds.
Bitmap32 SkyPicture();
// ImgPT2: an orange sunset over water.
Bitmap32 SunsetPicture();

}  // namespace glimmer
