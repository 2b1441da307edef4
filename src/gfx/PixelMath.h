// The per-pixel arithmetic every drawing path shares: the rounded division
// by 255 behind every blend, the blends built on it, making pixels opaque
// and drawing a random colour. SSE2 code uses the lane forms below, so that
// vector and scalar paths round alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/Bitmap32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glimmer {

// The alpha byte of a pixel.
inline constexpr Pixel kAlphaMask = 0xFF000000u;

// x / 255 rounded to nearest, exactly (x + 127) div 255, for x in 0..65025
// (a sum of two byte products whose weights add up to 255).
constexpr uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// x * a / 255 rounded, for x, a in 0..255.
constexpr uint32_t MulDiv255(uint32_t x, uint32_t a) { return Div255(x * a); }

// Mixes two bytes with weights a/255 and (255 - a)/255, rounded to nearest:
// (s * a + d * (255 - a) + 127) div 255, exactly.
constexpr uint32_t MixByte(uint32_t s, uint32_t d, uint32_t a) { return Div255(s * a + d * (255 - a)); }

// MixByte on all four bytes of s and d (alpha too), two bytes per 32-bit
// lane pair: each 16-bit lane holds at most 65025 + 128.
constexpr Pixel MixPixel(Pixel s, Pixel d, uint32_t a) {
  const uint32_t ia = 255 - a;
  uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// The pixel with its alpha byte set.
constexpr Pixel Opaque(Pixel p) { return p | kAlphaMask; }
// Sets the alpha byte of `count` pixels.
inline void MakeOpaque(Pixel* p, size_t count) {
  for (size_t i = 0; i < count; ++i) p[i] |= kAlphaMask;
}
inline void MakeOpaque(Bitmap32& picture) {
  MakeOpaque(picture.Bits(), static_cast<size_t>(picture.Width()) * picture.Height());
}

// dst + (src - dst) * a / 255 per colour channel, rounded (MixByte); dst's
// alpha byte is kept. a >= 255 takes src's colour.
constexpr Pixel BlendColour(Pixel dst, Pixel src, uint32_t a) {
  if (a == 0) return dst;
  if (a >= 255) return (src & ~kAlphaMask) | (dst & kAlphaMask);
  return (MixPixel(src, dst, a) & ~kAlphaMask) | (dst & kAlphaMask);
}

// A colour (0x00BBGGRR) of three draws from rng: blue, green, then red. Any
// source with Random's Next(n) will do, so that gfx needs no system service.
template <class RandomSource>
Color RandomColor(RandomSource& rng) {
  const uint32_t blue = static_cast<uint32_t>(rng.Next(256));
  const uint32_t green = static_cast<uint32_t>(rng.Next(256));
  const uint32_t red = static_cast<uint32_t>(rng.Next(256));
  return red | (green << 8) | (blue << 16);
}

#if defined(__SSE2__)
// Div255 in each 16-bit lane.
inline __m128i Div255Lanes(__m128i x) {
  x = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}
// s * a + d * ia, divided by 255 rounded, in each 16-bit lane (a + ia = 255).
inline __m128i MixLanes(__m128i s, __m128i d, __m128i a, __m128i ia) {
  return Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)));
}
#endif

}  // namespace glimmer
