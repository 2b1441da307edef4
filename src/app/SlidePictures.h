// The still pictures of a running slideshow: the cache of prepared pictures,
// the preparation of the next one on a worker, and the frame buffer that is
// kept from slide to slide.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/PicturePreparation.h"
#include "app/Prefetcher.h"
#include "slides/PictureCache.h"

namespace glimmer {

class SlidePictures {
 public:
  explicit SlidePictures(bool threaded) : prefetcher_(threaded) {}

  // A new run: the package's items, the cache budget and the frame size.
  void Reset(const std::string& exePath, const Package& pkg, uint64_t budgetBytes, int frameWidth, int frameHeight);
  // Waits for the worker and frees every picture.
  void Clear();
  // The frame changed size (a host window was resized): pictures prepared
  // for the old size are prepared again when they are next shown.
  void SetFrameSize(int width, int height) {
    frameWidth_ = width;
    frameHeight_ = height;
  }

  // The picture of item index as the fitting mode draws it: from the cache,
  // from the prefetch, or prepared now. Throws like PreparePicture.
  std::shared_ptr<const PreparedPicture> Get(int index, int stretch);
  bool Cached(int index) const { return cache_ && cache_->Contains(index); }
  // Starts preparing item index on the worker unless it is cached or under way.
  void Prefetch(int index, int stretch);
  // Item index is still being prepared; its result cannot be taken yet.
  bool Preparing(int index) const { return prefetcher_.Running(index); }
  void WaitForPrefetch() { prefetcher_.Wait(); }

  // A frame-sized buffer whose contents are undefined.
  Bitmap32& Frame(int width, int height);
  const PictureCache* Cache() const { return cache_.get(); }

 private:
  PictureRequest Request(int index, int stretch) const;
  bool Fits(const PreparedPicture& picture, int stretch) const;

  std::string exePath_;
  std::shared_ptr<const Package> pkg_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  std::unique_ptr<PictureCache> cache_;
  Prefetcher prefetcher_;
  Bitmap32 frame_;
  std::shared_ptr<SizedPicture> scratch_ = std::make_shared<SizedPicture>();
  size_t lastPreparedBytes_ = 0;
};

}  // namespace glimmer
