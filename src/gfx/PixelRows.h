// Row kernels: the pixel loops that have an SSE2 path, and for the blends
// that whole frames spend their time in, AVX2 and AVX-512 paths too. Each
// has a scalar twin (…Scalar) that computes the same pixels one at a time;
// a vector path hands its tail to the next narrower one and finally to the
// twin, and a test compares every path with the twin on every width and
// alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/Bitmap32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glimmer {

// The instruction sets the blend kernels come in, narrowest first. The
// plain entry points (MixRow …) run the widest one this CPU has, chosen
// once; the program itself is built for any x86-64.
enum class RowIsa { kSse2, kAvx2, kAvx512 };
bool RowIsaSupported(RowIsa isa);
RowIsa WidestRowIsa();

// dst := MixPixel(src, dst, a) on all four bytes, a in 0..255.
void MixRow(Pixel* dst, const Pixel* src, size_t count, uint32_t a);
void MixRowScalar(Pixel* dst, const Pixel* src, size_t count, uint32_t a);

// dst := Opaque(MixPixel(p, b, a)), a clamped to 0..255; dst may alias b.
void MixOpaqueRow(Pixel* dst, const Pixel* p, const Pixel* b, size_t count, int a);
void MixOpaqueRowScalar(Pixel* dst, const Pixel* p, const Pixel* b, size_t count, int a);

// dst := Opaque(MixPixel(p, black, a)), a clamped to 0..255.
void MixOverBlackRow(Pixel* dst, const Pixel* p, size_t count, int a);
void MixOverBlackRowScalar(Pixel* dst, const Pixel* p, size_t count, int a);

// frame := BlendColour(frame, picture, opacity) with the opacity the mask's
// blue byte, or with maskAlpha that byte times the mask's alpha / 255.
void BlendThroughMaskRow(Pixel* frame, const Pixel* picture, const Pixel* mask, size_t count, bool maskAlpha);
void BlendThroughMaskRowScalar(Pixel* frame, const Pixel* picture, const Pixel* mask, size_t count,
                               bool maskAlpha);

// The same kernels on a given instruction set, one that RowIsaSupported
// accepts: for the tests and benchmarks that hold each path to its twin.
void MixRowOn(RowIsa isa, Pixel* dst, const Pixel* src, size_t count, uint32_t a);
void MixOpaqueRowOn(RowIsa isa, Pixel* dst, const Pixel* p, const Pixel* b, size_t count, int a);
void MixOverBlackRowOn(RowIsa isa, Pixel* dst, const Pixel* p, size_t count, int a);
void BlendThroughMaskRowOn(RowIsa isa, Pixel* frame, const Pixel* picture, const Pixel* mask, size_t count,
                           bool maskAlpha);

// p[0 .. count) := value. Inline: the gradients fill thousands of runs of a
// few pixels each.
inline void FillRowScalar(Pixel* p, size_t count, Pixel value) {
  for (size_t i = 0; i < count; ++i) p[i] = value;
}
inline void FillRow(Pixel* p, size_t count, Pixel value) {
#if defined(__SSE2__)
  // Too short for the library fill to pay off: four pixels per store, the
  // last store overlapping the one before, keeps the loop short and its
  // branches few.
  if (count >= 4) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    Pixel* end = p + count;
    for (Pixel* q = p; q < end - 4; q += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(q), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 4), v);
    return;
  }
#endif
  FillRowScalar(p, count, value);
}

}  // namespace glimmer
