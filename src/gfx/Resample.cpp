#include "gfx/Resample.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/Arith.h"
#include "gfx/PixelMath.h"
#include "gfx/ResampleWide.h"
#include "gfx/RowBands.h"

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

namespace {

// Appends raw (non-negative, not all zero) weights scaled to sum exactly to
// 256: each weight is the step of the rounded running total, so none is
// negative however many taps share the 256.
void AppendNormalised(const std::vector<i128>& raw, std::vector<uint16_t>& out) {
  i128 total = 0;
  for (i128 w : raw) total += w;
  i128 running = 0;
  int given = 0;
  for (i128 w : raw) {
    running += w;
    const int upTo = static_cast<int>((running * 512 / total + 1) / 2);
    out.push_back(static_cast<uint16_t>(upTo - given));
    given = upTo;
  }
}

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
  axis.TwoTap = S <= D;
  if (axis.TwoTap) {
    axis.MaxCount = 2;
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
  // Reduction: a triangle whose half-width is the reduction factor S/D, so
  // that it passes what the destination can hold and removes what would
  // alias. In units of 1/(2D) source pixels the centre of destination pixel d
  // is (2d+1)S - D, source pixel j sits at 2Dj, and the half-width is 2S.
  // Taps outside the source are left out and the rest renormalised.
  std::vector<i128> raw;
  for (int k = 0; k < n; ++k) {
    const i128 d = from + k;
    const i128 centre = (2 * d + 1) * S - D;
    const i128 lo = std::max<i128>(FloorDiv(centre - 2 * S, 2 * D) + 1, 0);
    const i128 hi = std::min<i128>(CeilDiv(centre + 2 * S, 2 * D) - 1, S - 1);
    raw.clear();
    for (i128 j = lo; j <= hi; ++j) {
      const i128 distance = 2 * D * j - centre;
      raw.push_back(2 * S - (distance < 0 ? -distance : distance));
    }
    Tap& t = axis.Taps[k];
    t.First = static_cast<int>(lo);
    t.Count = static_cast<int>(raw.size());
    t.WeightIndex = static_cast<int>(axis.Weights.size());
    AppendNormalised(raw, axis.Weights);
    axis.MaxCount = std::max(axis.MaxCount, t.Count);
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
  const size_t taps = xAxis_.Taps.size();
  if (xAxis_.TwoTap) {
    pairWeights_.resize(taps * 8);
    for (size_t i = 0; i < taps; ++i) {
      uint16_t w0 = xAxis_.Weights[i * 2];
      uint16_t w1 = xAxis_.Weights[i * 2 + 1];
      for (int c = 0; c < 4; ++c) {
        pairWeights_[i * 8 + c] = w0;
        pairWeights_[i * 8 + 4 + c] = w1;
      }
    }
  } else {
    // Every destination pixel gets the same number of taps, a multiple of
    // four, the missing ones weighing nothing: four source pixels per vector.
    chunks_ = (xAxis_.MaxCount + 3) / 4;
    pairWeights_.assign(taps * chunks_ * 16, 0);
    for (size_t i = 0; i < taps; ++i) {
      const Tap& t = xAxis_.Taps[i];
      uint16_t* w = pairWeights_.data() + i * chunks_ * 16;
      for (int k = 0; k < t.Count; ++k)
        for (int c = 0; c < 4; ++c) w[k * 4 + c] = xAxis_.Weights[t.WeightIndex + k];
    }
  }
  // Padding after the needed columns for the whole vectors read past the
  // last tap (their weights are zero).
  column_.assign(static_cast<size_t>(xAxis_.SrcEnd - xAxis_.SrcStart) + 1 + chunks_ * 4, 0);
}

namespace {

#if defined(__SSE2__)
// The weighted sum of Count source rows over 16 bytes at offset b, rounded
// back to bytes; Count fixed at compile time keeps the weights in registers.
template <int Count>
void VerticalSse2(const uint8_t* const* rows, const uint16_t* weights, int bytes, uint8_t* out, int& b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  __m128i w[Count];
  for (int k = 0; k < Count; ++k) w[k] = _mm_set1_epi16(static_cast<short>(weights[k]));
  for (; b + 16 <= bytes; b += 16) {
    __m128i lo = half;
    __m128i hi = half;
    for (int k = 0; k < Count; ++k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + b));
      lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), w[k]));
      hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), w[k]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b),
                     _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
  }
}

// The weighted sum of the four pixels at p (four channels in 16-bit lanes,
// not yet added across pixel pairs): lanes 0-3 hold p0*w0 + p2*w2, 4-7
// p1*w1 + p3*w3.
inline __m128i FourTaps(const Pixel* p, const uint16_t* w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_loadu_si128(reinterpret_cast<const __m128i*>(w))),
                       _mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8))));
}
#endif

}  // namespace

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
    if constexpr (Vector) {
      constexpr int kMaxRows = 8;
      const uint8_t* rows[kMaxRows];
      const int count = std::min(ty.Count, kMaxRows);
      for (int k = 0; k < count; ++k) rows[k] = reinterpret_cast<const uint8_t*>(src_.Row(ty.First + k) + x0);
      if (ty.Count == 2 && ResampleWideSupported()) b = VerticalTwoTapAvx2(rows[0], rows[1], wy[0], wy[1], bytes, dstBytes);
      switch (ty.Count) {
        case 2: VerticalSse2<2>(rows, wy, bytes, dstBytes, b); break;
        case 3: VerticalSse2<3>(rows, wy, bytes, dstBytes, b); break;
        case 4: VerticalSse2<4>(rows, wy, bytes, dstBytes, b); break;
        case 5: VerticalSse2<5>(rows, wy, bytes, dstBytes, b); break;
        case 6: VerticalSse2<6>(rows, wy, bytes, dstBytes, b); break;
        case 7: VerticalSse2<7>(rows, wy, bytes, dstBytes, b); break;
        case 8: VerticalSse2<8>(rows, wy, bytes, dstBytes, b); break;
        default: {
          // Larger reductions: the same sum with the weights reloaded per tap.
          const __m128i zero = _mm_setzero_si128();
          const __m128i half = _mm_set1_epi16(128);
          for (; b + 16 <= bytes; b += 16) {
            __m128i lo = half;
            __m128i hi = half;
            for (int k = 0; k < ty.Count; ++k) {
              const uint8_t* r = reinterpret_cast<const uint8_t*>(src_.Row(ty.First + k) + x0);
              const __m128i w = _mm_set1_epi16(static_cast<short>(wy[k]));
              const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + b));
              lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), w));
              hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), w));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dstBytes + b),
                             _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
          }
        }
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
    if (Vector && ResampleWideSupported()) i = HorizontalTwoTapAvx2(col, x0, tx, pw, n, out);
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
#if defined(__SSE2__)
  if constexpr (Vector) {
    // Two destination pixels per vector, four of their taps at a time.
    const __m128i half = _mm_set1_epi16(128);
    const int stride = chunks_ * 16;
    const uint16_t* pw = pairWeights_.data();
    for (; i + 1 < n; i += 2) {
      const Pixel* p0 = col + tx[i].First - x0;
      const Pixel* p1 = col + tx[i + 1].First - x0;
      const uint16_t* w0 = pw + i * stride;
      const uint16_t* w1 = w0 + stride;
      __m128i s0 = FourTaps(p0, w0);
      __m128i s1 = FourTaps(p1, w1);
      for (int c = 1; c < chunks_; ++c) {
        s0 = _mm_add_epi16(s0, FourTaps(p0 + c * 4, w0 + c * 16));
        s1 = _mm_add_epi16(s1, FourTaps(p1 + c * 4, w1 + c * 16));
      }
      __m128i s = _mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
      s = _mm_srli_epi16(_mm_add_epi16(s, half), 8);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(s, s));
    }
  }
#endif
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

namespace {

// DrawScaled restricted to the destination pixels in clip.
void DrawScaledIn(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, ScaleMode mode, const Rect& clip) {
  LinearScaler scaler(src, dstRect, clip);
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

}  // namespace

void DrawScaled(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, ScaleMode mode, RowBands* bands) {
  if (dst.Empty() || src.Empty() || dstRect.IsEmpty()) return;
  const Rect bounds = dst.BoundsRect();
  const Rect visible = Intersect(dstRect, bounds);
  if (bands == nullptr || bands->Threads() == 1 || visible.IsEmpty()) {
    DrawScaledIn(dst, dstRect, src, mode, bounds);
    return;
  }
  // Each band has its own scaler: a destination pixel's weights do not
  // depend on the clip, so the bands together draw what one scaler would.
  bands->Run(visible.Top, visible.Bottom, [&](int top, int bottom) {
    DrawScaledIn(dst, dstRect, src, mode, Rect{bounds.Left, top, bounds.Right, bottom});
  });
}

}  // namespace glimmer
