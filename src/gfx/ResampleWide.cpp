/*
 * Runs the two-tap passes of LinearScaler::ScaleRowWith with AVX2, 32 bytes or four pixels per
 * step. Each kernel handles whole vectors only and returns how far it got, in bytes or in pixels;
 * the caller's narrower loops continue from there, so the rounding here must match theirs. The
 * kernels do not check the processor, so ResampleWideSupported has to be asked first. On other
 * architectures they return 0 and leave the whole row to the caller.
 */
#include "gfx/ResampleWide.h"

#include "gfx/PixelRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace glimmer {

bool ResampleWideSupported() {
  // Initialised once, even when several band threads arrive together; later rows only read the
  // flag.
  static const bool supported = RowIsaSupported(RowIsa::kAvx2);
  return supported;
}

#if defined(__x86_64__) || defined(__i386__)

__attribute__((target("avx2"))) int VerticalTwoTapAvx2(const uint8_t* row0, const uint8_t* row1, uint16_t w0,
                                                       uint16_t w1, int bytes, uint8_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  // Rounds to nearest before the shift by 8. With weights summing to 256 a lane peaks at 255 * 256
  // + 128 = 65408, which fits 16 bits only as unsigned, hence the logical shifts.
  const __m256i half = _mm256_set1_epi16(128);
  const __m256i v0 = _mm256_set1_epi16(static_cast<short>(w0));
  const __m256i v1 = _mm256_set1_epi16(static_cast<short>(w1));
  int b = 0;
  for (; b + 32 <= bytes; b += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + b));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + b));
    // Unpacking works within each 128-bit half and packing undoes it there:
    // the bytes come back in their places.
    __m256i lo = _mm256_add_epi16(half, _mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), v0));
    __m256i hi = _mm256_add_epi16(half, _mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), v0));
    lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(c, zero), v1));
    hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(c, zero), v1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b),
                        _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)));
  }
  // For 100 bytes this is 96, and the caller resumes at pixel 24.
  return b;
}

__attribute__((target("avx2"))) int HorizontalTwoTapAvx2(const Pixel* col, int x0, const LinearScaler::Tap* taps,
                                                         const uint16_t* pairWeights, int n, Pixel* out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi16(128);
  // Loads two pixels even for a tap with Count 1; at the last column the second is the padding
  // pixel of column_, weighted zero.
  auto pair = [&](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(col + taps[i].First - x0)); };
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    // Halves: the neighbour pairs of pixels i, i+1 and of i+2, i+3.
    const __m256i v = _mm256_set_m128i(_mm_unpacklo_epi64(pair(i + 2), pair(i + 3)),
                                       _mm_unpacklo_epi64(pair(i), pair(i + 1)));
    const __m256i w01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairWeights + i * 8));
    const __m256i w23 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairWeights + i * 8 + 16));
    // Pixels i and i+2, then i+1 and i+3, widened and weighed.
    const __m256i a = _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), _mm256_permute2x128_si256(w01, w23, 0x20));
    const __m256i c = _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), _mm256_permute2x128_si256(w01, w23, 0x31));
    // Each pixel's two weighted neighbours added: i, i+1 | i+2, i+3.
    __m256i s = _mm256_add_epi16(_mm256_unpacklo_epi64(a, c), _mm256_unpackhi_epi64(a, c));
    s = _mm256_srli_epi16(_mm256_add_epi16(s, half), 8);
    // Packing s with itself leaves each half's two pixels twice; 0x08 picks quadwords 0 and 2,
    // giving i to i+3 in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(s, s), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
  }
  return i;
}

#else

int VerticalTwoTapAvx2(const uint8_t*, const uint8_t*, uint16_t, uint16_t, int, uint8_t*) { return 0; }
int HorizontalTwoTapAvx2(const Pixel*, int, const LinearScaler::Tap*, const uint16_t*, int, Pixel*) { return 0; }

#endif

}  // namespace glimmer
