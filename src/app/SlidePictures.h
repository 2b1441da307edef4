// The still pictures of a running slideshow: the cache of prepared pictures,
// the next slide prepared and composed on a worker, and the screen-size
// buffers kept from slide to slide.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/PicturePreparation.h"
#include "app/Prefetcher.h"
#include "slides/PictureCache.h"
#include "slides/SlideComposition.h"
#include "trans/TransEnv.h"

namespace glimmer {

// A slide as the window decided it on the main thread, where every random
// value is drawn: all that its composition needs besides the picture and,
// in the random fitting modes, the picture's place (drawn once its size is
// known).
struct SlidePlan {
  int Index = -1;
  int Stretch = 0;  // the fitting mode in force for the item
  int FrameWidth = 0;
  int FrameHeight = 0;
  BackgroundPaint Background;  // its Picture is left to SlidePictures
  bool RenewBackground = false;  // painted again over the last one
  std::optional<Rect> Target;  // the picture's place, once decided
  SlideCaption Caption;
  bool WantCopy = false;  // a second copy of the frame, for the image control
  bool FillBehind = false;  // the bars the picture leaves show it blurred
  // The frame is also kept without its caption (Plain), for a pan and zoom
  // that moves the picture under a caption that stays where it is.
  bool KeepPlain = false;
};

// A planned slide as a job left it: the picture, and when it could be
// placed, the composed frame and its copy.
struct PreparedSlide {
  std::shared_ptr<const PreparedPicture> Picture;
  bool FromCache = false;
  std::optional<Rect> Target;
  Bitmap32 Frame;
  Bitmap32 Copy;  // empty unless the plan wanted it
  Bitmap32 Plain;  // the frame before its caption, when the plan kept it
  SlideCaption Caption;  // with Plain: the caption drawn over it
  bool Composed() const { return Target.has_value(); }
};

// The background a job paints with, kept from slide to slide.
struct SlideWorkspace;

class SlidePictures {
 public:
  explicit SlidePictures(bool threaded) : prefetcher_(threaded) {}
  ~SlidePictures();
  SlidePictures(const SlidePictures&) = delete;
  SlidePictures& operator=(const SlidePictures&) = delete;

  // Threaded: faults in count frame buffers of this size on a worker, for
  // the first slides to take instead of fresh memory (see
  // PrefaultPixelMemory), while the caller goes on; then, once StartDone
  // has been called, laterCount more, for the first transition and the
  // slide prepared during it. Once per run. Before all that the worker
  // reads in the pages of warmFirst, when given (WarmPixelMemory): the
  // caller neither writes, resizes nor frees it until WaitForWarmed.
  void PrefaultFrames(int width, int height, int count, int laterCount = 0, const Bitmap32* warmFirst = nullptr);
  // Returns once the worker has done with warmFirst.
  void WaitForWarmed();
  // The start routine has taken its buffers.
  void StartDone();

  // Told when each job starts and ends (the frame log); null for none.
  void SetObserver(std::shared_ptr<TransObserver> observer) { observer_ = std::move(observer); }

  // A new run: the package's items, the cache budget, the frame size and the
  // background picture (copied: the worker paints with it).
  void Reset(const std::string& exePath, const Package& pkg, uint64_t budgetBytes, int frameWidth, int frameHeight,
             const Bitmap32* backgroundPicture);
  // Waits for the worker and frees every picture.
  void Clear();
  // The frame changed size (a host window was resized): pictures prepared
  // for the old size are prepared again when they are next shown.
  void SetFrameSize(int width, int height) {
    frameWidth_ = width;
    frameHeight_ = height;
  }

  // The picture of item index as the fitting mode draws it: from the cache,
  // or prepared now. Throws like PreparePicture.
  std::shared_ptr<const PreparedPicture> Get(int index, int stretch);
  bool Cached(int index) const { return cache_ && cache_->Contains(index); }
  // The cached picture of index when it fits the frame, counted as shown.
  std::shared_ptr<const PreparedPicture> FindFitting(int index, int stretch);

  // Starts a job for the planned slide: its picture from the cache, from a
  // job that prepared it before, or prepared anew; then, when its place is
  // known (decided in the plan, or a fitting mode that draws nothing), the
  // composed frame. done runs on the worker when the job has ended.
  void PrepareSlide(const SlidePlan& plan, std::function<void()> done = {});
  // A job for item index has ended with a picture it could not place: that
  // picture (the job's result stays for PrepareSlide or TakeSlide).
  std::shared_ptr<const PreparedPicture> Unplaced(int index);
  // Item index is still being prepared; its result cannot be taken yet.
  bool Preparing(int index) const { return prefetcher_.Running(index); }
  void WaitForPrefetch() { prefetcher_.Wait(); }
  // The result of the job for index (run now when unthreaded), its picture
  // now in the cache; nullopt when none was started or it was prepared for a
  // frame of another size. Rethrows the job's error.
  std::optional<PreparedSlide> TakeSlide(int index, int stretch);
  // Composes a placed slide on the calling thread, with no copy for the
  // image control (the caller copies). paintedBackground, when
  // given, is the plan's background as the window painted it at the frame's
  // size; while no job has painted one, the slide is composed on it.
  PreparedSlide ComposeNow(const SlidePlan& plan, std::shared_ptr<const PreparedPicture> picture,
                           const Bitmap32* paintedBackground = nullptr);
  // A screen-size buffer that is free again.
  void GiveBuffer(Bitmap32&& buffer);

  // A frame-sized buffer whose contents are undefined.
  Bitmap32& Frame(int width, int height);
  int FrameWidth() const { return frameWidth_; }
  int FrameHeight() const { return frameHeight_; }
  const PictureCache* Cache() const { return cache_.get(); }

 private:
  PictureRequest Request(int index, int stretch) const;
  bool Fits(const PreparedPicture& picture, int stretch) const;
  Bitmap32 TakeBuffer();
  bool Collect(int index);

  std::string exePath_;
  std::shared_ptr<const Package> pkg_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  std::unique_ptr<PictureCache> cache_;
  BasicPrefetcher<PreparedSlide> prefetcher_;
  // A job's result taken from the worker but not yet used.
  std::optional<BasicPrefetcher<PreparedSlide>::Result> held_;
  int heldIndex_ = -1;
  Bitmap32 frame_;
  std::vector<Bitmap32> buffers_;
  std::shared_ptr<SizedPicture> scratch_ = std::make_shared<SizedPicture>();
  std::shared_ptr<SlideWorkspace> workspace_;
  size_t lastPreparedBytes_ = 0;
  std::thread prefault_;
  std::shared_ptr<TransObserver> observer_;
  std::mutex prefaultMutex_;
  std::condition_variable prefaultWake_;
  bool startDone_ = false;
  std::atomic<bool> stopPrefault_{false};  // also read by the worker between pages
  bool warmed_ = true;  // warmFirst, if any, is done with
};

}  // namespace glimmer
