/*
 * Softens a bitmap in place by sliding a summed window along each row and then each column, so the
 * cost per pixel does not grow with the radius.
 */
#include "gfx/Blur.h"

#include <algorithm>
#include <vector>

namespace glimmer {
namespace {

// One running mean over count pixels spaced step apart, through scratch.
void BlurLine(Pixel* line, int count, ptrdiff_t step, int radius, std::vector<Pixel>& scratch) {
  scratch.resize(static_cast<size_t>(count));
  // The line is copied first because it is overwritten as the loop goes, while the window must
  // still subtract the original values from radius pixels back.
  for (int i = 0; i < count; ++i) scratch[static_cast<size_t>(i)] = line[i * step];
  auto at = [&](int i) { return scratch[static_cast<size_t>(std::clamp(i, 0, count - 1))]; };
  const uint32_t window = static_cast<uint32_t>(2 * radius + 1);
  uint32_t sum[4] = {};
  for (int i = -radius; i <= radius; ++i)
    for (int c = 0; c < 4; ++c) sum[c] += (at(i) >> (8 * c)) & 0xFF;
  for (int i = 0; i < count; ++i) {
    Pixel out = 0;
    // Adding half the window rounds to nearest: with radius 1, the values 10, 20 and 40 give (70 +
    // 1) / 3 = 23.
    for (int c = 0; c < 4; ++c) out |= ((sum[c] + window / 2) / window) << (8 * c);
    line[i * step] = out;
    const Pixel leaving = at(i - radius), entering = at(i + radius + 1);
    for (int c = 0; c < 4; ++c) sum[c] = sum[c] + ((entering >> (8 * c)) & 0xFF) - ((leaving >> (8 * c)) & 0xFF);
  }
}

}  // namespace

void BoxBlur(Bitmap32& bitmap, int radius, int passes) {
  if (radius <= 0 || bitmap.Empty()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  const ptrdiff_t stride = w;  // rows are packed
  std::vector<Pixel> scratch;
  for (int p = 0; p < passes; ++p) {
    for (int y = 0; y < h; ++y) BlurLine(bitmap.Row(y), w, 1, radius, scratch);
    for (int x = 0; x < w; ++x) BlurLine(bitmap.Row(0) + x, h, stride, radius, scratch);
  }
}

}  // namespace glimmer
