#include "gfx/Resample.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/Arith.h"
#include "gfx/PixelMath.h"

namespace glimmer {

namespace {

using i128 = __int128;

// Weighted sum of up to four channels packed two per 32-bit word
// (0x00AA00GG, 0x00RR00BB): weights sum to 256, so no lane overflows.
struct SwarAccumulator {
  uint32_t rb = 0;
  uint32_t ag = 0;
  void Add(Pixel p, uint32_t w) {
    rb += (p & 0x00FF00FFu) * w;
    ag += ((p >> 8) & 0x00FF00FFu) * w;
  }
  Pixel Result() const {
    return (((rb + 0x00800080u) >> 8) & 0x00FF00FFu) | ((ag + 0x00800080u) & 0xFF00FF00u);
  }
};

}  // namespace

LinearScaler::Axis LinearScaler::MakeAxis(int srcLen, int dstLen, int from, int to) {
  Axis axis;
  const int n = std::max(to - from, 0);
  axis.Taps.resize(n);
  axis.SrcStart = srcLen;
  axis.SrcEnd = 0;
  if (srcLen <= 0 || dstLen <= 0 || n == 0) {
    axis.SrcStart = axis.SrcEnd = 0;
    axis.Taps.clear();
    return axis;
  }
  const i128 S = srcLen;
  const i128 D = dstLen;
  axis.TwoTap = S <= 2 * D;
  if (axis.TwoTap) {
    axis.Weights.resize(static_cast<size_t>(n) * 2);
    for (int k = 0; k < n; ++k) {
      const i128 d = from + k;
      // Centre of destination pixel d in source coordinates, in 1/256 units:
      // (d + 0.5) * S / D - 0.5.
      i128 pos = FloorDiv((2 * d + 1) * S * 256 - D * 256, 2 * D);
      i128 i0 = FloorDiv(pos, 256);
      int f = static_cast<int>(pos - i0 * 256);
      if (pos < 0) {
        i0 = 0;
        f = 0;
      } else if (i0 >= S - 1) {
        i0 = S - 1;
        f = 0;
      }
      Tap& t = axis.Taps[k];
      t.First = static_cast<int>(i0);
      t.Count = f == 0 ? 1 : 2;
      t.WeightIndex = k * 2;
      axis.Weights[k * 2] = static_cast<uint16_t>(256 - f);
      axis.Weights[k * 2 + 1] = static_cast<uint16_t>(f);
      axis.SrcStart = std::min(axis.SrcStart, t.First);
      axis.SrcEnd = std::max(axis.SrcEnd, t.First + t.Count);
    }
    return axis;
  }
  // Box: destination pixel d covers source [d*S/D, (d+1)*S/D); every source
  // pixel counts with the length it overlaps (all in units of 1/D).
  for (int k = 0; k < n; ++k) {
    const i128 d = from + k;
    const i128 lo = d * S;
    const i128 hi = (d + 1) * S;
    const int first = static_cast<int>(lo / D);
    const int last = static_cast<int>((hi - 1) / D);
    Tap& t = axis.Taps[k];
    t.First = first;
    t.Count = last - first + 1;
    t.WeightIndex = static_cast<int>(axis.Weights.size());
    // Weights from rounded cumulative coverage: they sum to exactly 256 and
    // none is negative, however many pixels a destination pixel covers.
    i128 covered = 0;
    int given = 0;
    for (int j = first; j <= last; ++j) {
      covered += std::min(hi, (j + 1) * D) - std::max(lo, j * D);
      const int upTo = static_cast<int>((covered * 512 / S + 1) / 2);
      axis.Weights.push_back(static_cast<uint16_t>(upTo - given));
      given = upTo;
    }
    axis.SrcStart = std::min(axis.SrcStart, t.First);
    axis.SrcEnd = std::max(axis.SrcEnd, t.First + t.Count);
  }
  return axis;
}

LinearScaler::LinearScaler(const Bitmap32& src, const Rect& dstRect, const Rect& clip) : src_(src) {
  visible_ = Intersect(dstRect, clip);
  if (src.Empty() || dstRect.IsEmpty() || visible_.IsEmpty()) {
    visible_ = Rect{};
    return;
  }
  xAxis_ = MakeAxis(src.Width(), dstRect.Width(), visible_.Left - dstRect.Left,
                    visible_.Right - dstRect.Left);
  yAxis_ = MakeAxis(src.Height(), dstRect.Height(), visible_.Top - dstRect.Top,
                    visible_.Bottom - dstRect.Top);
  column_.assign(static_cast<size_t>(xAxis_.SrcEnd - xAxis_.SrcStart) + 1, 0);
  if (xAxis_.TwoTap) {
    pairWeights_.resize(xAxis_.Taps.size() * 8);
    for (size_t i = 0; i < xAxis_.Taps.size(); ++i) {
      uint16_t w0 = xAxis_.Weights[i * 2];
      uint16_t w1 = xAxis_.Weights[i * 2 + 1];
      for (int c = 0; c < 4; ++c) {
        pairWeights_[i * 8 + c] = w0;
        pairWeights_[i * 8 + 4 + c] = w1;
      }
    }
  }
}

template <bool Vector>
void LinearScaler::ScaleRowWith(int y, Pixel* out) {
  const Tap& ty = yAxis_.Taps[y - visible_.Top];
  const uint16_t* wy = yAxis_.Weights.data() + ty.WeightIndex;
  const int x0 = xAxis_.SrcStart;
  const int cols = xAxis_.SrcEnd - xAxis_.SrcStart;
  Pixel* col = column_.data();

  // Vertical pass over the needed source columns.
  if (ty.Count == 1) {
    std::memcpy(col, src_.Row(ty.First) + x0, static_cast<size_t>(cols) * 4);
  } else {
    const int bytes = cols * 4;
    uint8_t* dstBytes = reinterpret_cast<uint8_t*>(col);
    int b = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    if constexpr (!Vector) {
      // The scalar twin leaves every pixel to the loop after these.
    } else if (ty.Count == 2) {
      const uint8_t* r0 = reinterpret_cast<const uint8_t*>(src_.Row(ty.First) + x0);
      const uint8_t* r1 = reinterpret_cast<const uint8_t*>(src_.Row(ty.First + 1) + x0);
      const __m128i w0 = _mm_set1_epi16(static_cast<short>(wy[0]));
      const __m128i w1 = _mm_set1_epi16(static_cast<short>(wy[1]));
      for (; b + 16 <= bytes; b += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + b));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + b));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), w0),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), w1));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), w0),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), w1));
        lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dstBytes + b), _mm_packus_epi16(lo, hi));
      }
    } else {
      for (; b + 16 <= bytes; b += 16) {
        __m128i lo = zero;
        __m128i hi = zero;
        for (int k = 0; k < ty.Count; ++k) {
          const uint8_t* r = reinterpret_cast<const uint8_t*>(src_.Row(ty.First + k) + x0);
          const __m128i w = _mm_set1_epi16(static_cast<short>(wy[k]));
          __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + b));
          lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), w));
          hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), w));
        }
        lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dstBytes + b), _mm_packus_epi16(lo, hi));
      }
    }
#endif
    for (int x = b / 4; x < cols; ++x) {
      SwarAccumulator acc;
      for (int k = 0; k < ty.Count; ++k) acc.Add(src_.Row(ty.First + k)[x0 + x], wy[k]);
      col[x] = acc.Result();
    }
  }

  // Horizontal pass.
  const int n = visible_.Width();
  const Tap* tx = xAxis_.Taps.data();
  int i = 0;
  if (xAxis_.TwoTap) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const uint16_t* pw = pairWeights_.data();
    for (; Vector && i + 1 < n; i += 2) {
      __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(col + tx[i].First - x0));
      __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(col + tx[i + 1].First - x0));
      a = _mm_mullo_epi16(_mm_unpacklo_epi8(a, zero),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(pw + i * 8)));
      c = _mm_mullo_epi16(_mm_unpacklo_epi8(c, zero),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(pw + i * 8 + 8)));
      __m128i s = _mm_add_epi16(_mm_unpacklo_epi64(a, c), _mm_unpackhi_epi64(a, c));
      s = _mm_srli_epi16(_mm_add_epi16(s, half), 8);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(s, s));
    }
#endif
    for (; i < n; ++i) {
      SwarAccumulator acc;
      const Pixel* p = col + tx[i].First - x0;
      acc.Add(p[0], xAxis_.Weights[i * 2]);
      acc.Add(p[1], xAxis_.Weights[i * 2 + 1]);
      out[i] = acc.Result();
    }
    return;
  }
  for (; i < n; ++i) {
    SwarAccumulator acc;
    const Pixel* p = col + tx[i].First - x0;
    const uint16_t* w = xAxis_.Weights.data() + tx[i].WeightIndex;
    for (int k = 0; k < tx[i].Count; ++k) acc.Add(p[k], w[k]);
    out[i] = acc.Result();
  }
}

template void LinearScaler::ScaleRowWith<true>(int, Pixel*);
template void LinearScaler::ScaleRowWith<false>(int, Pixel*);

void DrawScaled(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, ScaleMode mode) {
  if (dst.Empty() || src.Empty() || dstRect.IsEmpty()) return;
  LinearScaler scaler(src, dstRect, dst.BoundsRect());
  const Rect& v = scaler.Visible();
  if (v.IsEmpty()) return;
  const int n = v.Width();
  // At equal sizes the filter is the identity: read the source rows as they are.
  const bool same = src.Width() == dstRect.Width() && src.Height() == dstRect.Height();
  std::vector<Pixel> row(same || mode == ScaleMode::Copy || mode == ScaleMode::Opaque ? 0 : n);
  auto sourceRow = [&](int y, Pixel* buffer) -> const Pixel* {
    if (same) return src.Row(y - dstRect.Top) + (v.Left - dstRect.Left);
    scaler.ScaleRow(y, buffer);
    return buffer;
  };
  for (int y = v.Top; y < v.Bottom; ++y) {
    Pixel* d = dst.Row(y) + v.Left;
    switch (mode) {
      case ScaleMode::Copy:
      case ScaleMode::Opaque: {
        const Pixel* s = sourceRow(y, d);
        if (s != d) std::memcpy(d, s, static_cast<size_t>(n) * sizeof(Pixel));
        if (mode == ScaleMode::Opaque) MakeOpaque(d, static_cast<size_t>(n));
        break;
      }
      case ScaleMode::Colour: {
        const Pixel* s = sourceRow(y, row.data());
        for (int x = 0; x < n; ++x) d[x] = (s[x] & ~kAlphaMask) | (d[x] & kAlphaMask);
        break;
      }
      case ScaleMode::Blend: {
        const Pixel* s = sourceRow(y, row.data());
        for (int x = 0; x < n; ++x) {
          const Pixel p = s[x];
          const uint32_t a = p >> 24;
          if (a == 0) continue;
          // Colours blend by a; coverage accumulates as in "over".
          const uint32_t da = d[x] >> 24;
          const uint32_t outA = a + MulDiv255(da, 255 - a);
          d[x] = (BlendColour(d[x], p, a) & ~kAlphaMask) | (outA << 24);
        }
        break;
      }
    }
  }
}

}  // namespace glimmer
