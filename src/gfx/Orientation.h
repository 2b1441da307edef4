// EXIF orientation: how a camera's stored pixels must be turned to stand
// upright, read from a JPEG's APP1 "Exif" segment and applied to a Bitmap32.
#pragma once

#include <cstdint>
#include <span>

#include "gfx/Bitmap32.h"

namespace glimmer {

// Values of the EXIF Orientation tag (0x0112). 1 is upright; 5..8 swap the
// width and the height.
inline constexpr int kOrientationUpright = 1;
constexpr bool OrientationSwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

// The orientation in the payload of an APP1 segment (starting at "Exif\0\0");
// 1 when the segment is not EXIF, has no such tag or is damaged.
int ExifOrientation(std::span<const uint8_t> app1);
// The payload of a JPEG file's first EXIF APP1 segment before the scan data
// (starting at "Exif\0\0"); empty when there is none.
std::span<const uint8_t> JpegExifPayload(std::span<const uint8_t> jpeg);
// The orientation of a JPEG file: its first EXIF APP1 segment before the
// scan data, 1 when there is none.
int JpegOrientation(std::span<const uint8_t> jpeg);

// Turns bitmap upright: mirror (2), half turn (3), flip (4), transpose (5),
// quarter turn clockwise (6), transverse (7), quarter turn anticlockwise
// (8). Other values leave it as it is.
void ApplyOrientation(Bitmap32& bitmap, int orientation);

}  // namespace glimmer
