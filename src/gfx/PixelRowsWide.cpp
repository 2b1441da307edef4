/*
 * Builds the wide blend kernels twice, once for AVX2 and once for AVX-512, and picks one set at
 * run time. Each namespace defines V, kPixels and the lane operations under the same names, then
 * includes the kernel text, which compiles against them into that namespace's own Kernels class.
 * The ordinary headers come in before the first target region, so their inline functions stay on
 * the baseline.
 */
#include "gfx/PixelRowsWide.h"

#include "gfx/PixelMath.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Every function between WIDE_TARGET_BEGIN and WIDE_TARGET_END is built for
// that target only; the rest of the program stays on baseline x86-64.
#define WIDE_STRINGIFY(...) #__VA_ARGS__
#if defined(__clang__)
#define WIDE_TARGET_BEGIN(isa) \
  _Pragma(WIDE_STRINGIFY(clang attribute push(__attribute__((target(isa))), apply_to = function)))
#define WIDE_TARGET_END _Pragma("clang attribute pop")
#else
#define WIDE_TARGET_BEGIN(isa) _Pragma("GCC push_options") _Pragma(WIDE_STRINGIFY(GCC target(isa)))
#define WIDE_TARGET_END _Pragma("GCC pop_options")
#endif

WIDE_TARGET_BEGIN("avx2")
namespace glimmer::avx2 {
namespace {

using V = __m256i;
constexpr size_t kPixels = 8;

// Unaligned access, as a row may start at any pixel address.
inline V Load(const Pixel* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline void Store(Pixel* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
inline V Zero() { return _mm256_setzero_si256(); }
inline V Splat8(uint8_t x) { return _mm256_set1_epi8(static_cast<char>(x)); }
inline V Splat16(uint16_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
inline V Splat32(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
inline V Or(V a, V b) { return _mm256_or_si256(a, b); }
inline V And(V a, V b) { return _mm256_and_si256(a, b); }
// The first operand is the inverted one: with a = 0xFF000000 this clears b's alpha byte and keeps
// its colour.
inline V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
inline V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
inline V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
inline V MulLo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
inline V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
inline V ShiftLeft32(V a, int n) { return _mm256_slli_epi32(a, n); }
inline V ShiftRight32(V a, int n) { return _mm256_srli_epi32(a, n); }
// Unpacking works within each 128-bit lane: Lo takes pixels 0, 1, 4, 5 and Hi takes 2, 3, 6, 7.
// PackUs16 works by lane too and so restores the order; the weights must go through the same
// pattern.
inline V InterleaveLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
inline V InterleaveHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
inline V InterleaveLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
inline V InterleaveHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
inline V PackUs16(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
// Operand order matters: weights reach 255 and must be the unsigned side. As each pair sums to
// 255, results span -32640 (255 * -128) to 32385 (255 * 127), so the saturating add never clips.
inline V WeightedPairs(V unsignedBytes, V signedBytes) { return _mm256_maddubs_epi16(unsignedBytes, signedBytes); }

#include "gfx/PixelRowsWideKernels.h"

}  // namespace
const WideRowKernels& Instance() {
  static const Kernels kernels;
  return kernels;
}
}  // namespace glimmer::avx2
WIDE_TARGET_END

WIDE_TARGET_BEGIN("avx512f,avx512bw")
namespace glimmer::avx512 {
namespace {

using V = __m512i;
// A row of 40 pixels gets two vectors and returns 32; one shorter than 16 returns 0 untouched.
constexpr size_t kPixels = 16;

inline V Load(const Pixel* p) { return _mm512_loadu_si512(p); }
inline void Store(Pixel* p, V v) { _mm512_storeu_si512(p, v); }
inline V Zero() { return _mm512_setzero_si512(); }
inline V Splat8(uint8_t x) { return _mm512_set1_epi8(static_cast<char>(x)); }
inline V Splat16(uint16_t x) { return _mm512_set1_epi16(static_cast<short>(x)); }
inline V Splat32(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
inline V Or(V a, V b) { return _mm512_or_si512(a, b); }
inline V And(V a, V b) { return _mm512_and_si512(a, b); }
// Vector operators and all-lanes masks where GCC 12's plain intrinsics start
// from an "undefined" register that -Wmaybe-uninitialized flags.
using U32 = __v16su;
constexpr __mmask16 kAllLanes = 0xFFFF;
inline V AndNot(V a, V b) { return reinterpret_cast<V>(~reinterpret_cast<U32>(a) & reinterpret_cast<U32>(b)); }
inline V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
inline V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
inline V MulLo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
inline V MulHiU16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
inline V ShiftLeft32(V a, int n) { return reinterpret_cast<V>(reinterpret_cast<U32>(a) << n); }
// Unsigned lanes make the shift bring in zeros, so a mask alpha of 0xFF comes out as 255 and not
// -1.
inline V ShiftRight32(V a, int n) { return reinterpret_cast<V>(reinterpret_cast<U32>(a) >> n); }
inline V InterleaveLo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
inline V InterleaveHi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
inline V InterleaveLo32(V a, V b) { return _mm512_mask_unpacklo_epi32(a, kAllLanes, a, b); }
inline V InterleaveHi32(V a, V b) { return _mm512_mask_unpackhi_epi32(a, kAllLanes, a, b); }
inline V PackUs16(V lo, V hi) { return _mm512_packus_epi16(lo, hi); }
inline V WeightedPairs(V unsignedBytes, V signedBytes) { return _mm512_maddubs_epi16(unsignedBytes, signedBytes); }

#include "gfx/PixelRowsWideKernels.h"

}  // namespace
const WideRowKernels& Instance() {
  static const Kernels kernels;
  return kernels;
}
}  // namespace glimmer::avx512
WIDE_TARGET_END

#endif

namespace glimmer {

// The pointer refers to a static object that the caller must not delete.
const WideRowKernels* WideRowKernelsFor(RowIsa isa) {
#if defined(__x86_64__) || defined(__i386__)
  if (isa == RowIsa::kAvx2) return &avx2::Instance();
  if (isa == RowIsa::kAvx512) return &avx512::Instance();
#else
  (void)isa;
#endif
  return nullptr;
}

}  // namespace glimmer
