#include "trans/FadeFamily.h"

#include <algorithm>
#include <cstring>

#include "trans/Pieces.h"
#include "trans/EffectFrames.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace glimmer {

int FadeStep(int n) {
  const int s = IDiv(765, n);
  return s == 0 ? 1 : s;
}

FadeLayer FadeLayerAt(int sub, int v) {
  if (sub == 2) {
    if (v < 127) return {false, 255 - 2 * v};
    return {true, std::min(255, 2 * v - 254)};
  }
  return {true, v};
}

namespace {

// Rounded x / 255 for x in 0..65025, exact.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// The blend leaves opaque pixels, as the platform's blend did: a frame is a
// screen image, whatever the alpha bytes of the pictures held.
constexpr Pixel kOpaque = 0xFF000000u;

inline Pixel MixScalar(Pixel p, Pixel b, uint32_t a, uint32_t ia) {
  Pixel out = kOpaque;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = Div255(((p >> shift) & 0xFFu) * a + ((b >> shift) & 0xFFu) * ia);
    out |= c << shift;
  }
  return out;
}

#ifdef __SSE2__
// Eight channels in 16-bit lanes: rounded (p*a + b*ia) / 255.
inline __m128i MixLanes(__m128i p, __m128i b, __m128i a, __m128i ia, __m128i half) {
  __m128i x = _mm_add_epi16(_mm_mullo_epi16(p, a), _mm_mullo_epi16(b, ia));
  x = _mm_add_epi16(x, half);
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}
#endif

}  // namespace

void BlendPixels(Pixel* dst, const Pixel* p, const Pixel* b, size_t count, int a) {
  const uint32_t ua = static_cast<uint32_t>(std::clamp(a, 0, 255)), uia = 255 - ua;
  size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i va = _mm_set1_epi16(static_cast<short>(ua)), via = _mm_set1_epi16(static_cast<short>(uia));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  for (; i + 4 <= count; i += 4) {
    const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i lo = MixLanes(_mm_unpacklo_epi8(pv, zero), _mm_unpacklo_epi8(bv, zero), va, via, half);
    const __m128i hi = MixLanes(_mm_unpackhi_epi8(pv, zero), _mm_unpackhi_epi8(bv, zero), va, via, half);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
#endif
  for (; i < count; ++i) dst[i] = MixScalar(p[i], b[i], ua, uia);
}

void BlendOverBlack(Pixel* dst, const Pixel* p, size_t count, int a) {
  const uint32_t ua = static_cast<uint32_t>(std::clamp(a, 0, 255));
  size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i va = _mm_set1_epi16(static_cast<short>(ua));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  for (; i + 4 <= count; i += 4) {
    const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i lo = MixLanes(_mm_unpacklo_epi8(pv, zero), zero, va, zero, half);
    const __m128i hi = MixLanes(_mm_unpackhi_epi8(pv, zero), zero, va, zero, half);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
#endif
  for (; i < count; ++i) dst[i] = MixScalar(p[i], 0, ua, 255 - ua);
}

void ComposeFadeFrame(int sub, int v, Bitmap32& work, const Bitmap32& oldPicture, const Bitmap32& newPicture) {
  const size_t count = static_cast<size_t>(work.Width()) * work.Height();
  const FadeLayer layer = FadeLayerAt(sub, v);
  if (sub == 2) {
    // Clear, then blend one picture over the black frame: done in one pass.
    if (layer.Opacity <= 0)
      work.Clear();
    else
      BlendOverBlack(work.Bits(), (layer.NewPicture ? newPicture : oldPicture).Bits(), count, layer.Opacity);
    return;
  }
  // Copy the old picture, then blend the new one over it: one pass as well.
  BlendPixels(work.Bits(), newPicture.Bits(), oldPicture.Bits(), count, layer.Opacity);
}

void MakeOpaque(Bitmap32& picture) {
  Pixel* px = picture.Bits();
  const size_t count = static_cast<size_t>(picture.Width()) * picture.Height();
  for (size_t i = 0; i < count; ++i) px[i] |= 0xFF000000u;
}

namespace {

class FadeEffectFrames : public EffectFrames {
 public:
  FadeEffectFrames(int sub, int n, const FramePictures& pictures) : sub_(sub), step_(FadeStep(n)), p_(pictures) {
    // The blends ignore the pictures' alpha bytes; only the final frame, a
    // plain copy of the new picture, needs them set.
    MakeOpaque(p_.New);
  }
  FramePacing Pacing() const override { return FramePacing::StopBeforeFrame; }
  // Frame values step, 2 step, ... below 255.
  int FrameCount() const override { return 254 / step_; }
  void DrawFrame(int k, FrameSink& sink) override {
    ComposeFadeFrame(sub_, (k + 1) * step_, p_.Work, p_.Old, p_.New);
    sink.Publish(PublishKind::Work, p_.Work.BoundsRect(), p_.Work.BoundsRect());
  }

 private:
  int sub_, step_;
  FramePictures p_;
};

}  // namespace

EffectFramesPtr FadeFrames(int sub, int n, const FramePictures& pictures) {
  return std::make_unique<FadeEffectFrames>(sub, n, pictures);
}

}  // namespace glimmer
