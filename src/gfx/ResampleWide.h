// The linear scaler's two-tap passes (an enlarged axis: the pan and zoom's
// every frame) on AVX2. Each does the whole vectors of a row and returns
// how far it got; Resample.cpp finishes the row on SSE2 and scalar code,
// which compute the same bytes.
#pragma once

#include <cstdint>

#include "gfx/Bitmap32.h"
#include "gfx/Resample.h"

namespace glimmer {

// True where the CPU runs them.
bool ResampleWideSupported();
// out = (rows[0] * w0 + rows[1] * w1 + 128) >> 8 per byte, for the first
// bytes; returns the bytes done (a multiple of 32).
int VerticalTwoTapAvx2(const uint8_t* row0, const uint8_t* row1, uint16_t w0, uint16_t w1, int bytes,
                       uint8_t* out);
// out[i] = the pixels taps[i].First and the one after of col (which starts
// at source column x0) weighted by pairWeights (eight per pixel: the first
// weight four times, the second four times); returns the pixels done (a
// multiple of four).
int HorizontalTwoTapAvx2(const Pixel* col, int x0, const LinearScaler::Tap* taps, const uint16_t* pairWeights,
                         int n, Pixel* out);

}  // namespace glimmer
