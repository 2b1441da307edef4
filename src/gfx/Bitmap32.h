// Bitmap32: a 32-bit picture, bytes in memory order blue, green, red, alpha,
// all zero when created. A pixel read as a uint32_t on this little-endian
// machine is 0xAARRGGBB. Colours (Color) are 0x00BBGGRR, red in the low byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "gfx/Geometry.h"
#include "gfx/PixelMemory.h"

namespace glimmer {

class RowBands;

using Pixel = uint32_t;  // 0xAARRGGBB
using Color = uint32_t;  // 0x00BBGGRR

// 0x00BBGGRR -> opaque pixel 0xFFRRGGBB.
constexpr Pixel ColorToPixel(Color c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
// Pixel -> 0x00BBGGRR (alpha dropped).
constexpr Color PixelToColor(Pixel p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

// Pixel storage: fresh allocations are zero without being written;
// value-initialisation is left to the operation that asks for it, so that a
// buffer about to be overwritten is not written twice.
template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocatePixelMemory(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  friend bool operator==(const PixelAllocator&, const PixelAllocator<U>&) {
    return true;
  }
};

class Bitmap32 {
 public:
  Bitmap32() = default;
  Bitmap32(int width, int height) { SetSize(width, height); }

  // Resizes and clears every pixel to 0. Negative sizes count as 0.
  void SetSize(int width, int height);
  // Resizes without clearing: the pixels are undefined until written. For
  // buffers that the caller overwrites completely (decoders, scalers,
  // frames that get a full copy). Keeps the allocation when it is big enough.
  void SetSizeUninit(int width, int height);
  // Gives back allocation beyond the current size.
  void ShrinkToFit() { pixels_.shrink_to_fit(); }
  // Bytes held, allocation included.
  size_t CapacityBytes() const { return pixels_.capacity() * sizeof(Pixel); }
  void Clear(Pixel value = 0);
  // Sets the pixels of rect that lie inside the bitmap.
  void FillRect(const Rect& rect, Pixel value);
  // Sets every pixel's alpha byte, leaving the colour.
  void SetAlpha(uint8_t alpha);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return width_ * 4; }  // bytes per row
  bool Empty() const { return width_ == 0 || height_ == 0; }
  bool HasSize(int width, int height) const { return width_ == width && height_ == height; }
  Rect BoundsRect() const { return Rect{0, 0, width_, height_}; }

  Pixel* Bits() { return pixels_.data(); }
  const Pixel* Bits() const { return pixels_.data(); }
  Pixel* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const Pixel* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(pixels_.data()); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }

  Pixel At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Set(int x, int y, Pixel p) { pixels_[static_cast<size_t>(y) * width_ + x] = p; }

  friend bool operator==(const Bitmap32&, const Bitmap32&) = default;

 private:
  // Sets the dimensions (an empty side empties both) and, when the buffer is
  // too small, replaces it by a fresh, empty block whose memory is zero from
  // its allocator; returns whether it did.
  bool Reshape(int width, int height);
  size_t PixelCount() const { return static_cast<size_t>(width_) * height_; }

  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel, PixelAllocator<Pixel>> pixels_;
};

// GDI-style CopyRect/StretchBlt with a plain source copy: rectangles of equal
// size copy 1:1, otherwise the source is stretched (nearest neighbour). Both
// rectangles are clipped to their bitmaps; empty rectangles copy nothing.
// With bands, a large stretch draws its rows in bands on its threads, to the
// same bytes.
void StretchCopy(Bitmap32& dst, const Rect& dstRect, const Bitmap32& src, const Rect& srcRect,
                 RowBands* bands = nullptr);

// 1:1 copy of srcRect to (dstX, dstY), clipped to both bitmaps. dst and src
// may be the same bitmap with overlapping rectangles.
void CopyRect(Bitmap32& dst, int dstX, int dstY, const Bitmap32& src, const Rect& srcRect);

// Constant-opacity blend of srcRect over dst at (dstX, dstY), clipped to both
// bitmaps: every byte of a covered pixel, alpha included, becomes
// MixByte(src, dst, alpha) (PixelMath.h). src's own alpha is ignored; alpha 0 leaves dst
// as it was, 255 copies.
void BlendConstant(Bitmap32& dst, int dstX, int dstY, const Bitmap32& src, const Rect& srcRect, uint8_t alpha);

// Per-pixel blend of srcRect over dst at (dstX, dstY) by each source pixel's
// alpha a: each colour byte becomes MixByte(src, dst, a); dst's alpha byte
// stays. Clipped to both bitmaps.
void BlendByAlpha(Bitmap32& dst, int dstX, int dstY, const Bitmap32& src, const Rect& srcRect);

}  // namespace glimmer
