// Picture filters (mirror, grey) and the decoding of mask pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "gfx/Bitmap32.h"

namespace glimmer {

enum ImageFilter : int { kFilterNone = 0, kFilterMirror = 1, kFilterGrey = 2 };

// 1 mirrors, 2 turns grey, any other value does nothing.
void ApplyFilter(Bitmap32& bitmap, int filter);
// Flips left to right in place; all four bytes of a pixel move together.
void MirrorBitmap(Bitmap32& bitmap);
// Every pixel becomes 0x00gggggg with g = Round(0.3 blue + 0.6 green + 0.1 red)
// in extended precision, ties to even.
void GrayscaleBitmap(Bitmap32& bitmap);
// The grey value of one pixel's blue, green and red bytes.
int GreyValue(uint8_t b0, uint8_t b1, uint8_t b2);

// Mask formats of the package's mask table.
enum MaskFormat : int { kMaskBmp = 0, kMaskPng = 1 };  // any other value: GIF

// File name of a mask's temporary file: "SSMASK.bmp", "SSMASK.png" or
// "SSMASK.gif".
std::string MaskFileName(int format);

// Decodes mask data of a format. BMP is read as a Windows bitmap and copied
// pixel for pixel with alpha 255, except that a 32-bit file keeps its fourth
// bytes as alpha; PNG and GIF are drawn over black and then made opaque.
// Throws PictureError when the data cannot be decoded.
Bitmap32 DecodeMask(std::span<const uint8_t> data, int format);

// Bits per pixel of a Windows bitmap file, 0 when the header is not one.
int BmpBitsPerPixel(std::span<const uint8_t> data);

}  // namespace glimmer
