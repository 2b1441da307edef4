/*
 * Blends rows of pixels in stages that share one running index: a wide kernel where the
 * instruction set has one, then SSE2 four pixels at a time, then the scalar loop for what is left.
 * The plain entry points pass the widest supported set to their "On" forms, which can also be
 * called with a chosen one. The stages must round alike, or a seam would show where one hands over
 * to the next.
 */
#include "gfx/PixelRows.h"

#include <algorithm>

#include "gfx/PixelMath.h"
#include "gfx/PixelRowsWide.h"

namespace glimmer {

namespace {

uint32_t ClampAlpha(int a) { return static_cast<uint32_t>(std::clamp(a, 0, 255)); }

// Runs isa's wide kernel, where it has one, over the whole vectors of a row;
// returns how many pixels that did.
template <class Kernel>
size_t WidePart(RowIsa isa, Kernel kernel) {
  // Without a kernel table the count is 0, so the caller's next loop starts at the first pixel and
  // still covers the whole row.
  const WideRowKernels* k = WideRowKernelsFor(isa);
  return k ? kernel(*k) : 0;
}

}  // namespace

bool RowIsaSupported(RowIsa isa) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // in case this runs before the constructors
  // libgcc's check covers the operating system saving the wide registers too.
  switch (isa) {
    case RowIsa::kSse2: return true;
    case RowIsa::kAvx2: return __builtin_cpu_supports("avx2");
    // The foundation set alone has no arithmetic on 512-bit vectors of bytes or 16-bit lanes; that
    // comes with BW, so both are required.
    case RowIsa::kAvx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }
  return false;
#else
  // Here kSse2 only names the baseline: with the vector loops compiled out, the scalar loop does
  // the row.
  return isa == RowIsa::kSse2;
#endif
}

RowIsa WidestRowIsa() {
  // Worked out on the first call and then reused, since the row functions ask for it on every row;
  // initialisation of a local static is thread-safe.
  static const RowIsa widest = [] {
    for (RowIsa isa : {RowIsa::kAvx512, RowIsa::kAvx2})
      if (RowIsaSupported(isa)) return isa;
    return RowIsa::kSse2;
  }();
  return widest;
}

// The weight is not clamped on this path: a must be within 0..255, or 255 - a wraps round. The
// alpha byte is mixed like the colours.
void MixRowScalar(Pixel* dst, const Pixel* src, size_t count, uint32_t a) {
  for (size_t i = 0; i < count; ++i) dst[i] = MixPixel(src[i], dst[i], a);
}

void MixRow(Pixel* dst, const Pixel* src, size_t count, uint32_t a) { MixRowOn(WidestRowIsa(), dst, src, count, a); }

void MixRowOn(RowIsa isa, Pixel* dst, const Pixel* src, size_t count, uint32_t a) {
  size_t i = WidePart(isa, [&](const WideRowKernels& k) { return k.MixRow(dst, src, count, a); });
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi16(static_cast<short>(a)), via = _mm_set1_epi16(static_cast<short>(255 - a));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    // Interleaving with zero widens bytes to 16-bit lanes, pixels 0 and 1 in lo, 2 and 3 in hi.
    // The weights add up to 255, so a sum is at most 65025, and the rounding raises it to no more
    // than 65407, still inside an unsigned lane.
    const __m128i lo = MixLanes(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), va, via);
    const __m128i hi = MixLanes(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), va, via);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
#endif
  // With SSE2 at most three pixels remain here; without it, everything the wide kernel did not do.
  MixRowScalar(dst + i, src + i, count - i, a);
}

void MixOpaqueRowScalar(Pixel* dst, const Pixel* p, const Pixel* b, size_t count, int a) {
  const uint32_t ua = ClampAlpha(a);
  for (size_t i = 0; i < count; ++i) dst[i] = Opaque(MixPixel(p[i], b[i], ua));
}

void MixOpaqueRow(Pixel* dst, const Pixel* p, const Pixel* b, size_t count, int a) {
  MixOpaqueRowOn(WidestRowIsa(), dst, p, b, count, a);
}

void MixOpaqueRowOn(RowIsa isa, Pixel* dst, const Pixel* p, const Pixel* b, size_t count, int a) {
  const uint32_t ua = ClampAlpha(a);
  // The kernel gets the clamped weight, while the scalar tail below takes the raw a and clamps it
  // itself, to the same value.
  size_t i = WidePart(isa, [&](const WideRowKernels& k) { return k.MixOpaqueRow(dst, p, b, count, ua); });
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i va = _mm_set1_epi16(static_cast<short>(ua)), via = _mm_set1_epi16(static_cast<short>(255 - ua));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kAlphaMask));
  for (; i + 4 <= count; i += 4) {
    const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i lo = MixLanes(_mm_unpacklo_epi8(pv, zero), _mm_unpacklo_epi8(bv, zero), va, via);
    const __m128i hi = MixLanes(_mm_unpackhi_epi8(pv, zero), _mm_unpackhi_epi8(bv, zero), va, via);
    // The mixed alpha is overwritten with 255, whatever alpha p and b carried.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
#endif
  MixOpaqueRowScalar(dst + i, p + i, b + i, count - i, a);
}

void MixOverBlackRowScalar(Pixel* dst, const Pixel* p, size_t count, int a) {
  const uint32_t ua = ClampAlpha(a);
  for (size_t i = 0; i < count; ++i) dst[i] = Opaque(MixPixel(p[i], 0, ua));
}

void MixOverBlackRow(Pixel* dst, const Pixel* p, size_t count, int a) {
  MixOverBlackRowOn(WidestRowIsa(), dst, p, count, a);
}

void MixOverBlackRowOn(RowIsa isa, Pixel* dst, const Pixel* p, size_t count, int a) {
  const uint32_t ua = ClampAlpha(a);
  size_t i = WidePart(isa, [&](const WideRowKernels& k) { return k.MixOverBlackRow(dst, p, count, ua); });
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i va = _mm_set1_epi16(static_cast<short>(ua));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kAlphaMask));
  for (; i + 4 <= count; i += 4) {
    const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Black contributes nothing to the sum, so the second product is left out and the result still
    // equals MixPixel with 0.
    const __m128i lo = Div255Lanes(_mm_mullo_epi16(_mm_unpacklo_epi8(pv, zero), va));
    const __m128i hi = Div255Lanes(_mm_mullo_epi16(_mm_unpackhi_epi8(pv, zero), va));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
#endif
  MixOverBlackRowScalar(dst + i, p + i, count - i, a);
}

void BlendThroughMaskRowScalar(Pixel* frame, const Pixel* picture, const Pixel* mask, size_t count,
                               bool maskAlpha) {
  for (size_t x = 0; x < count; ++x) {
    // The opacity is the mask's lowest byte, scaled by the mask's own alpha if asked: 200 with
    // alpha 128 gives 25600 / 255, rounded to 100.
    const uint32_t a = maskAlpha ? MulDiv255(mask[x] & 0xFFu, mask[x] >> 24) : (mask[x] & 0xFFu);
    frame[x] = BlendColour(frame[x], picture[x], a);
  }
}

void BlendThroughMaskRow(Pixel* frame, const Pixel* picture, const Pixel* mask, size_t count, bool maskAlpha) {
  BlendThroughMaskRowOn(WidestRowIsa(), frame, picture, mask, count, maskAlpha);
}

void BlendThroughMaskRowOn(RowIsa isa, Pixel* frame, const Pixel* picture, const Pixel* mask, size_t count,
                           bool maskAlpha) {
  size_t x = WidePart(isa, [&](const WideRowKernels& k) {
    return k.BlendThroughMaskRow(frame, picture, mask, count, maskAlpha);
  });
#if defined(__SSE2__)
  // All the products and roundings fit 16-bit lanes.
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_set1_epi32(0xFF);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(kAlphaMask));
  for (; x + 4 <= count; x += 4) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x));
    __m128i a = _mm_and_si128(m, low);  // 0..255 in each 32-bit lane
    // Both factors sit in the low half of their 32-bit lane, so the product does too. The empty
    // upper half stays 0 through the rounding, as 128 >> 8 is 0.
    if (maskAlpha) a = Div255Lanes(_mm_mullo_epi16(a, _mm_srli_epi32(m, 24)));
    // Spread each pixel's opacity over its four bytes, then over 16-bit lanes.
    a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    // An opacity of 0x64 has become 0x6464 and is now 0x64646464.
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + x));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + x));
    // Weights differ from pixel to pixel here, so the complement is taken lane by lane. Opacities
    // 0 and 255 need no branch: the exact rounding returns the frame's or the picture's byte
    // unchanged, as BlendColour's shortcuts do.
    const __m128i lo =
        MixLanes(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), aLo, _mm_sub_epi16(full, aLo));
    const __m128i hi =
        MixLanes(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), aHi, _mm_sub_epi16(full, aHi));
    const __m128i blended = _mm_packus_epi16(lo, hi);
    // Colours come from the blend, but the alpha byte comes from the frame as loaded, matching
    // BlendColour.
    const __m128i out = _mm_or_si128(_mm_andnot_si128(alphaByte, blended), _mm_and_si128(alphaByte, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + x), out);
  }
#endif
  BlendThroughMaskRowScalar(frame + x, picture + x, mask + x, count - x, maskAlpha);
}

}  // namespace glimmer
