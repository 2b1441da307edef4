#include "app/SlidePictures.h"

#include "slides/Fitting.h"
#include "trans/TransThread.h"

namespace glimmer {

void SlidePictures::Reset(const std::string& exePath, const Package& pkg, uint64_t budgetBytes, int frameWidth,
                          int frameHeight) {
  Clear();
  exePath_ = exePath;
  // The worker reads its own copy: the window changes its package in memory.
  pkg_ = std::make_shared<const Package>(pkg);
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  cache_ = std::make_unique<PictureCache>(static_cast<size_t>(budgetBytes));
}

void SlidePictures::Clear() {
  prefetcher_.Drop();
  cache_.reset();
  pkg_.reset();
  frame_ = Bitmap32();
  *scratch_ = SizedPicture();
}

PictureRequest SlidePictures::Request(int index, int stretch) const {
  PictureRequest r;
  r.ExePath = exePath_;
  r.Pkg = pkg_;
  r.Index = index;
  r.FrameWidth = frameWidth_;
  r.FrameHeight = frameHeight_;
  r.Stretch = stretch;
  r.Scratch = scratch_;
  return r;
}

bool SlidePictures::Fits(const PreparedPicture& picture, int stretch) const {
  const auto [w, h] =
      PictureTargetSize(stretch, frameWidth_, frameHeight_, picture.NaturalWidth(), picture.NaturalHeight());
  return w == picture.Picture().Width() && h == picture.Picture().Height();
}

std::shared_ptr<const PreparedPicture> SlidePictures::Get(int index, int stretch) {
  if (!cache_ || !pkg_) throw ItemFailure("no package");
  if (auto cached = cache_->Find(index); cached && Fits(*cached, stretch)) return cached;
  if (std::optional<Prefetcher::Result> result = prefetcher_.Take(index)) {
    if (result->Error) std::rethrow_exception(result->Error);
    lastPreparedBytes_ = result->Picture->Bytes();
    if (Fits(*result->Picture, stretch)) return cache_->Insert(index, std::move(*result->Picture));
  }
  // Not asked for in advance (the first picture), or prepared for another
  // fitting mode: prepared here, never beside a job that extracts to the
  // same temporary file.
  prefetcher_.Wait();
  return cache_->Insert(index, PreparePicture(Request(index, stretch)));
}

void SlidePictures::Prefetch(int index, int stretch) {
  if (!cache_ || !pkg_ || index < 0 || index >= static_cast<int>(pkg_->Images.size())) return;
  if (cache_->Contains(index) || prefetcher_.Has(index)) return;
  // The preparation's own buffers count against the budget while it runs:
  // as much as the last one needed (decoding buffer and result).
  prefetcher_.Wait();
  cache_->Reserve(scratch_->Pixels.CapacityBytes() + lastPreparedBytes_);
  prefetcher_.Start(index, [request = Request(index, stretch)] { return PreparePicture(request); });
}

Bitmap32& SlidePictures::Frame(int width, int height) {
  // The last frame went to its transition; that transition's buffers come back.
  if (frame_.CapacityBytes() == 0) frame_ = TakeTransitionSpare();
  frame_.SetSizeUninit(width, height);
  return frame_;
}

}  // namespace glimmer
