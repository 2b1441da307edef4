// The slideshow's picture cache: pictures as they will be drawn (decoded,
// upright, filtered, scaled to their size in the current frame) with their
// masks, within a byte budget; the picture shown least recently goes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "gfx/Bitmap32.h"

namespace glimmer {

// One picture ready to be composed into a frame.
class PreparedPicture {
 public:
  PreparedPicture(Bitmap32 picture, std::unique_ptr<Bitmap32> mask, int naturalWidth, int naturalHeight);

  const Bitmap32& Picture() const { return picture_; }
  const Bitmap32* Mask() const { return mask_.get(); }
  // The upright size of the picture as stored; the fitting works on it.
  int NaturalWidth() const { return naturalWidth_; }
  int NaturalHeight() const { return naturalHeight_; }
  // Memory held by the pixels of the picture and the mask.
  size_t Bytes() const;

 private:
  Bitmap32 picture_;
  std::unique_ptr<Bitmap32> mask_;
  int naturalWidth_;
  int naturalHeight_;
};

class PictureCache {
 public:
  explicit PictureCache(size_t budgetBytes) : budget_(budgetBytes) {}

  // The cached picture of key, counted as shown now; null when absent.
  std::shared_ptr<const PreparedPicture> Find(int key);
  bool Contains(int key) const { return index_.count(key) != 0; }
  // Keeps picture as the one shown most recently, dropping the least recently
  // shown ones until everything fits the budget. A picture larger than the
  // whole budget is not kept. The result stays valid after eviction.
  std::shared_ptr<const PreparedPicture> Insert(int key, PreparedPicture picture);
  std::shared_ptr<const PreparedPicture> Insert(int key, std::shared_ptr<const PreparedPicture> picture);
  void Erase(int key);
  void Clear();
  // Makes room for bytes that are about to be used outside the cache (a
  // picture being prepared), evicting as Insert would.
  void Reserve(size_t bytes) { EvictUntilFits(bytes); }

  size_t Budget() const { return budget_; }
  size_t UsedBytes() const { return used_; }
  size_t Count() const { return index_.size(); }

 private:
  struct Entry {
    int Key;
    std::shared_ptr<const PreparedPicture> Picture;
  };
  void EvictUntilFits(size_t incoming);

  size_t budget_;
  size_t used_ = 0;
  std::list<Entry> order_;  // most recently shown first
  std::unordered_map<int, std::list<Entry>::iterator> index_;
};

}  // namespace glimmer
