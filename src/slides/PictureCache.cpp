/*
 * Keeps prepared pictures in a list ordered by last use, with an index of list iterators by key
 * and a running byte total. Insertion and removal must change all three together.
 */
#include "slides/PictureCache.h"

#include <utility>

namespace glimmer {

PreparedPicture::PreparedPicture(Bitmap32 picture, std::unique_ptr<Bitmap32> mask, int naturalWidth,
                                 int naturalHeight)
    : picture_(std::move(picture)), mask_(std::move(mask)), naturalWidth_(naturalWidth), naturalHeight_(naturalHeight) {
  // A cached picture keeps no slack from the buffer it was decoded into.
  picture_.ShrinkToFit();
  if (mask_) mask_->ShrinkToFit();
}

// Counts allocated capacity, which is why the constructor shrinks the buffers first.
size_t PreparedPicture::Bytes() const { return picture_.CapacityBytes() + (mask_ ? mask_->CapacityBytes() : 0); }

std::shared_ptr<const PreparedPicture> PictureCache::Find(int key) {
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // splice relinks the node without copying it, so the iterator in index_ stays valid.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->Picture;
}

std::shared_ptr<const PreparedPicture> PictureCache::Insert(int key, PreparedPicture picture) {
  return Insert(key, std::make_shared<const PreparedPicture>(std::move(picture)));
}

std::shared_ptr<const PreparedPicture> PictureCache::Insert(int key, std::shared_ptr<const PreparedPicture> shared) {
  // Removing the old entry first keeps its bytes from counting against the new one, even if that
  // proves too large to keep.
  Erase(key);
  const size_t bytes = shared->Bytes();
  if (bytes > budget_) return shared;
  EvictUntilFits(bytes);
  order_.push_front(Entry{key, shared});
  index_[key] = order_.begin();
  used_ += bytes;
  return shared;
}

void PictureCache::Erase(int key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  used_ -= it->second->Picture->Bytes();
  order_.erase(it->second);
  index_.erase(it);
}

void PictureCache::Clear() {
  order_.clear();
  index_.clear();
  used_ = 0;
}

// With a budget of 100 and 90 used, 20 incoming evicts a last entry of 60 and stops at 30.
void PictureCache::EvictUntilFits(size_t incoming) {
  while (!order_.empty() && used_ + incoming > budget_) Erase(order_.back().Key);
}

}  // namespace glimmer
