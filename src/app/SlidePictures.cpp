#include "app/SlidePictures.h"

#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/ThreadPriority.h"
#include "slides/Fitting.h"
#include "trans/TransThread.h"

namespace glimmer {

// The background as the window paints it, painted again only when the frame
// size changes or the plan renews it. Used by one job at a time.
struct SlideWorkspace {
  std::shared_ptr<const Bitmap32> BackgroundPicture;
  Bitmap32 Background;
  bool Painted = false;

  const Bitmap32& BackgroundFor(const SlidePlan& plan) {
    BackgroundPaint paint = plan.Background;
    paint.Picture = BackgroundPicture.get();
    if (!Painted || !Background.HasSize(plan.FrameWidth, plan.FrameHeight)) {
      Background.SetSize(plan.FrameWidth, plan.FrameHeight);
      PaintBackground(Background, paint);
      Painted = true;
    } else if (plan.RenewBackground) {
      PaintBackground(Background, paint);
    }
    return Background;
  }
  // Whether the window's own painting of the plan's background can stand in
  // for a first paint of ours (the same paint at the same size), as it is:
  // the first slide is then composed without a background of our own, which
  // a later job paints on the worker.
  bool SameAsFirstPaint(const Bitmap32& painted, const SlidePlan& plan) const {
    return !Painted && !plan.RenewBackground && painted.HasSize(plan.FrameWidth, plan.FrameHeight);
  }
};

namespace {

// The fitting modes that place by the sizes alone never draw.
class NoDraws final : public Random {
 public:
  int Next(int) override { throw std::logic_error("a placement that draws runs on the main thread"); }
  double NextReal() override { throw std::logic_error("a placement that draws runs on the main thread"); }
  void Reseed() override {}
};

struct SlideJob {
  SlidePlan Plan;
  std::shared_ptr<const PreparedPicture> Picture;  // null: prepared by the job
  bool FromCache = false;
  PictureRequest Request;
  std::shared_ptr<SlideWorkspace> Workspace;
  const Bitmap32* Background = nullptr;  // instead of the workspace's (main thread only)
  Bitmap32 Frame;
  Bitmap32 Copy;
};

}  // namespace

SlidePictures::~SlidePictures() {
  {
    std::lock_guard lock(prefaultMutex_);
    stopPrefault_ = true;
  }
  prefaultWake_.notify_all();
  if (prefault_.joinable()) prefault_.join();
}

void SlidePictures::PrefaultFrames(int width, int height, int count, int laterCount, const Bitmap32* warmFirst) {
  if (!prefetcher_.Threaded() || prefault_.joinable() || width <= 0 || height <= 0) return;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(Pixel);
  const void* warmBase = warmFirst != nullptr && !warmFirst->Empty() ? warmFirst->Bits() : nullptr;
  const size_t warmBytes =
      warmBase != nullptr ? static_cast<size_t>(warmFirst->Stride()) * static_cast<size_t>(warmFirst->Height()) : 0;
  warmed_ = warmBase == nullptr;
  try {
    prefault_ = std::thread([this, bytes, count, laterCount, warmBase, warmBytes] {
      if (warmBase != nullptr) {
        WarmPixelMemory(warmBase, warmBytes);
        {
          std::lock_guard lock(prefaultMutex_);
          warmed_ = true;
        }
        prefaultWake_.notify_all();
      }
      PrefaultPixelMemory(bytes, count, &stopPrefault_);
      if (laterCount <= 0) return;
      {
        // Not before: the start routine would take these too, and the kept
        // blocks are bounded.
        std::unique_lock lock(prefaultMutex_);
        prefaultWake_.wait(lock, [this] { return startDone_ || stopPrefault_; });
        if (stopPrefault_) return;
      }
      // Behind everything else: the first picture is still on its way to
      // the screen (the window's first paint, the X server's copy).
      LowerThisThreadPriority(kIdleNice);
      PrefaultPixelMemory(bytes, laterCount, &stopPrefault_);
    });
  } catch (const std::system_error&) {
    // Only a head start: the buffers are faulted in where they are used.
    warmed_ = true;
  }
}

void SlidePictures::WaitForWarmed() {
  std::unique_lock lock(prefaultMutex_);
  prefaultWake_.wait(lock, [this] { return warmed_; });
}

void SlidePictures::StartDone() {
  {
    std::lock_guard lock(prefaultMutex_);
    startDone_ = true;
  }
  prefaultWake_.notify_all();
}

void SlidePictures::Reset(const std::string& exePath, const Package& pkg, uint64_t budgetBytes, int frameWidth,
                          int frameHeight, const Bitmap32* backgroundPicture) {
  Clear();
  exePath_ = exePath;
  // The worker reads its own copies: the window changes its package in memory.
  pkg_ = std::make_shared<const Package>(pkg);
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  cache_ = std::make_unique<PictureCache>(static_cast<size_t>(budgetBytes));
  workspace_ = std::make_shared<SlideWorkspace>();
  if (backgroundPicture != nullptr) workspace_->BackgroundPicture = std::make_shared<const Bitmap32>(*backgroundPicture);
}

void SlidePictures::Clear() {
  prefetcher_.Drop();
  held_.reset();
  heldIndex_ = -1;
  cache_.reset();
  pkg_.reset();
  frame_ = Bitmap32();
  buffers_.clear();
  workspace_.reset();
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

std::shared_ptr<const PreparedPicture> SlidePictures::FindFitting(int index, int stretch) {
  if (!cache_) return nullptr;
  std::shared_ptr<const PreparedPicture> cached = cache_->Find(index);
  return cached && Fits(*cached, stretch) ? cached : nullptr;
}

std::shared_ptr<const PreparedPicture> SlidePictures::Get(int index, int stretch) {
  if (!cache_ || !pkg_) throw ItemFailure("no package");
  if (auto cached = FindFitting(index, stretch)) return cached;
  // Never prepared beside a job that extracts to the same temporary file.
  prefetcher_.Wait();
  return cache_->Insert(index, PreparePicture(Request(index, stretch)));
}

namespace {

PreparedSlide RunSlideJob(SlideJob& job) {
  PreparedSlide out;
  out.FromCache = job.FromCache;
  out.Picture = job.Picture ? job.Picture : std::make_shared<const PreparedPicture>(PreparePicture(job.Request));
  const SlidePlan& plan = job.Plan;
  std::optional<Rect> target = plan.Target;
  if (!target && !PlacementDraws(plan.Stretch)) {
    NoDraws none;
    target = PictureTargetRect(plan.Stretch, plan.FrameWidth, plan.FrameHeight, out.Picture->NaturalWidth(),
                               out.Picture->NaturalHeight(), none);
  }
  if (!target) return out;  // placed on the main thread, then composed
  SlideDescription slide;
  slide.Background.Start = job.Background != nullptr ? job.Background : &job.Workspace->BackgroundFor(plan);
  slide.Picture = &out.Picture->Picture();
  slide.Mask = out.Picture->Mask();
  slide.Target = *target;
  slide.Caption = plan.Caption;
  slide.FillBehind = plan.FillBehind;
  job.Frame.SetSizeUninit(plan.FrameWidth, plan.FrameHeight);
  if (plan.KeepPlain && !plan.Caption.Text.empty()) {
    slide.Caption = {};
    ComposeSlide(slide, job.Frame);
    out.Plain = job.Frame;
    out.Caption = plan.Caption;
    DrawSlideCaption(job.Frame, plan.Caption);
  } else {
    ComposeSlide(slide, job.Frame);
  }
  if (plan.WantCopy) {
    job.Copy.SetSizeUninit(plan.FrameWidth, plan.FrameHeight);
    CopyRect(job.Copy, 0, 0, job.Frame, job.Frame.BoundsRect());
  }
  out.Target = target;
  out.Frame = std::move(job.Frame);
  out.Copy = std::move(job.Copy);
  return out;
}

}  // namespace

Bitmap32 SlidePictures::TakeBuffer() {
  if (buffers_.empty()) return TakeTransitionSpare();
  Bitmap32 b = std::move(buffers_.back());
  buffers_.pop_back();
  return b;
}

void SlidePictures::GiveBuffer(Bitmap32&& buffer) {
  constexpr size_t kMaxBuffers = 2;
  if (buffer.CapacityBytes() != 0 && buffers_.size() < kMaxBuffers) buffers_.push_back(std::move(buffer));
  buffer = Bitmap32();
}

bool SlidePictures::Collect(int index) {
  if (held_ && heldIndex_ == index) return true;
  std::optional<BasicPrefetcher<PreparedSlide>::Result> result = prefetcher_.Take(index);
  if (!result) return false;
  held_ = std::move(result);
  heldIndex_ = index;
  return true;
}

void SlidePictures::PrepareSlide(const SlidePlan& plan, std::function<void()> done) {
  if (!cache_ || !pkg_ || plan.Index < 0 || plan.Index >= static_cast<int>(pkg_->Images.size())) return;
  if (prefetcher_.Has(plan.Index)) return;
  auto job = std::make_shared<SlideJob>();
  job->Plan = plan;
  if (held_ && heldIndex_ == plan.Index && held_->Picture) {
    // The picture of a job that could not place it.
    job->Picture = held_->Picture->Picture;
    job->FromCache = held_->Picture->FromCache;
  } else {
    job->Picture = FindFitting(plan.Index, plan.Stretch);
    job->FromCache = job->Picture != nullptr;
  }
  held_.reset();
  heldIndex_ = -1;
  job->Workspace = workspace_;
  if (!job->Picture) {
    job->Request = Request(plan.Index, plan.Stretch);
    // The preparation's own buffers count against the budget while it runs:
    // as much as the last one needed (decoding buffer and result). So do the
    // frames held beside the cache so that frames are shown without copies:
    // the screen's second buffer, the kept final frame and the spares.
    prefetcher_.Wait();
    constexpr size_t kHeldFrames = 4;
    const size_t frameBytes = static_cast<size_t>(frameWidth_) * frameHeight_ * sizeof(Pixel);
    cache_->Reserve(scratch_->Pixels.CapacityBytes() + lastPreparedBytes_ + kHeldFrames * frameBytes);
  }
  if (plan.Target || !PlacementDraws(plan.Stretch)) {
    job->Frame = TakeBuffer();
    if (plan.WantCopy) job->Copy = TakeBuffer();
  }
  prefetcher_.Start(
      plan.Index,
      [job, observer = observer_] {
        if (!observer) return RunSlideJob(*job);
        observer->OnSlidePreparation(true);
        struct Ended {
          TransObserver& Observer;
          ~Ended() { Observer.OnSlidePreparation(false); }
        } ended{*observer};
        return RunSlideJob(*job);
      },
      std::move(done));
}

std::shared_ptr<const PreparedPicture> SlidePictures::Unplaced(int index) {
  if (!Collect(index) || !held_->Picture || held_->Picture->Composed()) return nullptr;
  return held_->Picture->Picture;
}

std::optional<PreparedSlide> SlidePictures::TakeSlide(int index, int stretch) {
  if (!cache_ || !Collect(index)) return std::nullopt;
  BasicPrefetcher<PreparedSlide>::Result result = std::move(*held_);
  held_.reset();
  heldIndex_ = -1;
  if (result.Error) std::rethrow_exception(result.Error);
  PreparedSlide slide = std::move(*result.Picture);
  if (!slide.FromCache) lastPreparedBytes_ = slide.Picture->Bytes();
  // Prepared for a frame of another size (the host window was resized).
  if (!Fits(*slide.Picture, stretch)) {
    GiveBuffer(std::move(slide.Frame));
    GiveBuffer(std::move(slide.Copy));
    return std::nullopt;
  }
  if (!slide.FromCache) cache_->Insert(index, slide.Picture);
  if (slide.Composed() && !slide.Frame.HasSize(frameWidth_, frameHeight_)) {
    GiveBuffer(std::move(slide.Frame));
    GiveBuffer(std::move(slide.Copy));
    slide.Target.reset();
  }
  return slide;
}

PreparedSlide SlidePictures::ComposeNow(const SlidePlan& plan, std::shared_ptr<const PreparedPicture> picture,
                                        const Bitmap32* paintedBackground) {
  if (!workspace_) throw ItemFailure("no package");
  prefetcher_.Wait();  // the workspace serves one job at a time
  SlideJob job;
  if (paintedBackground != nullptr && workspace_->SameAsFirstPaint(*paintedBackground, plan))
    job.Background = paintedBackground;
  job.Plan = plan;
  job.Picture = std::move(picture);
  job.FromCache = true;
  job.Workspace = workspace_;
  job.Frame = TakeBuffer();
  // The caller copies the frame into the image control itself: a copy here
  // would only cost another buffer.
  job.Plan.WantCopy = false;
  return RunSlideJob(job);
}

Bitmap32& SlidePictures::Frame(int width, int height) {
  // The last frame went to its transition; that transition's buffers come back.
  if (frame_.CapacityBytes() == 0) frame_ = TakeTransitionSpare();
  frame_.SetSizeUninit(width, height);
  return frame_;
}

}  // namespace glimmer
