// The wide blend kernels, written once over the vector type V, its width
// kPixels and the lane operations of the namespace that includes this file.
// PixelRowsWide.cpp includes it once per instruction set, each time under
// that set's target, so that no instruction of a wider set reaches the code
// of a narrower one. No include guard, on purpose.

// Div255 in each 16-bit lane, for x up to 65407: (x + 128) * 257 / 65536,
// truncated, is exactly (x + 128 + ((x + 128) >> 8)) >> 8.
inline V Div255Lanes(V x) { return MulHiU16(Add16(x, Splat16(128)), Splat16(257)); }

// MixByte on every byte of s and d. wLo and wHi hold byte pairs
// (a, 255 - a), one pair for each byte that InterleaveLo8 and InterleaveHi8
// bring together from s and d. The pairwise multiply takes signed pixel
// bytes: they go in less 128 and the sum gets 255 * 128 back, which keeps
// every lane within 16 bits.
inline V MixBytes(V s, V d, V wLo, V wHi) {
  const V bias = Splat8(0x80), restore = Splat16(255 * 128);
  s = Xor(s, bias);
  d = Xor(d, bias);
  const V lo = Div255Lanes(Add16(WeightedPairs(wLo, InterleaveLo8(s, d)), restore));
  const V hi = Div255Lanes(Add16(WeightedPairs(wHi, InterleaveHi8(s, d)), restore));
  return PackUs16(lo, hi);
}

// The weight pairs of one opacity for every byte.
inline V ConstantWeights(uint32_t a) { return Splat16(static_cast<uint16_t>(a | (255 - a) << 8)); }

// The weight pairs of each pixel's own opacity, given in the low byte of its
// 32-bit lane (the rest zero), for the bytes of InterleaveLo8 (first) and
// InterleaveHi8 (second).
inline void PixelWeights(V a, V& lo, V& hi) {
  V w = Or(a, ShiftLeft32(Xor(a, Splat32(0xFF)), 8));
  w = Or(w, ShiftLeft32(w, 16));
  lo = InterleaveLo32(w, w);
  hi = InterleaveHi32(w, w);
}

class Kernels final : public WideRowKernels {
 public:
  size_t MixRow(Pixel* dst, const Pixel* src, size_t count, uint32_t a) const override {
    const V w = ConstantWeights(a);
    size_t i = 0;
    for (; i + kPixels <= count; i += kPixels) Store(dst + i, MixBytes(Load(src + i), Load(dst + i), w, w));
    return i;
  }

  size_t MixOpaqueRow(Pixel* dst, const Pixel* p, const Pixel* b, size_t count, uint32_t a) const override {
    const V w = ConstantWeights(a), opaque = Splat32(kAlphaMask);
    size_t i = 0;
    for (; i + kPixels <= count; i += kPixels) Store(dst + i, Or(MixBytes(Load(p + i), Load(b + i), w, w), opaque));
    return i;
  }

  size_t MixOverBlackRow(Pixel* dst, const Pixel* p, size_t count, uint32_t a) const override {
    const V w = ConstantWeights(a), opaque = Splat32(kAlphaMask), black = Zero();
    size_t i = 0;
    for (; i + kPixels <= count; i += kPixels) Store(dst + i, Or(MixBytes(Load(p + i), black, w, w), opaque));
    return i;
  }

  size_t BlendThroughMaskRow(Pixel* frame, const Pixel* picture, const Pixel* mask, size_t count,
                             bool maskAlpha) const override {
    const V low = Splat32(0xFF), alphaByte = Splat32(kAlphaMask);
    size_t x = 0;
    for (; x + kPixels <= count; x += kPixels) {
      const V m = Load(mask + x);
      V a = And(m, low);
      if (maskAlpha) a = Div255Lanes(MulLo16(a, ShiftRight32(m, 24)));  // the upper 16 bits stay 0
      V wLo, wHi;
      PixelWeights(a, wLo, wHi);
      const V d = Load(frame + x);
      const V blended = MixBytes(Load(picture + x), d, wLo, wHi);
      Store(frame + x, Or(AndNot(alphaByte, blended), And(alphaByte, d)));
    }
    return x;
  }
};
