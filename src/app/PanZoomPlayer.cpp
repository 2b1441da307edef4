#include "app/PanZoomPlayer.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/MainThreadInvoker.h"

namespace glimmer {

void PanZoomPlayer::Start(const TransEnv& env, Bitmap32 slide, const PanZoomPath& path, uint32_t durationMs,
                          SlideCaption caption) {
  Stop();
  framesShown_ = 0;
  if (slide.Empty() || env.Target == nullptr || env.Invoker == nullptr || env.Clk == nullptr) return;
  stop_ = std::make_shared<std::atomic<bool>>(false);
  done_ = std::make_shared<std::atomic<bool>>(false);
  invoker_ = env.Invoker;
  worker_ = std::thread([this, env, slide = std::move(slide), path, durationMs, caption = std::move(caption),
                         done = done_, threads = drawThreads_]() mutable {
    try {
      Run(env, std::move(slide), path, durationMs, caption, threads);
    } catch (...) {
      // Like a transition's worker: the screen keeps the last frame.
    }
    done->store(true);
  });
}

void PanZoomPlayer::Stop() {
  if (!worker_.joinable()) return;
  stop_->store(true);
  while (!done_->load()) {
    invoker_->ProcessPending();
    std::this_thread::yield();
  }
  worker_.join();
}

void PanZoomPlayer::Run(TransEnv env, Bitmap32 slide, PanZoomPath path, uint32_t durationMs,
                        const SlideCaption& caption, int threads) {
  Clock& clk = *env.Clk;
  const std::atomic<bool>& stop = *stop_;
  RowBands bands(threads);
  Bitmap32 frame;
  frame.SetSizeUninit(slide.Width(), slide.Height());
  const uint32_t start = clk.TickCount();
  PanZoomClock clock(start, durationMs);
  uint32_t period = kPanZoomPeriodMs;
  double cost = 0;
  // The first frame is the slide itself, already on screen: begin one period on.
  uint32_t next = start + period;
  while (!stop.load()) {
    while (!stop.load() && static_cast<int32_t>(clk.TickCount() - next) < 0) clk.Sleep(1);
    if (stop.load()) return;
    const uint32_t now = clk.TickCount();
    const bool moving = clock.Moving();
    const double t = clock.At(now);
    if (env.Observer) {
      if (moving)
        env.Observer->OnDriftFrame(period);
      else
        env.Observer->OnDriftHold();
    }
    // The frame buffer may come back as another of the same size: every
    // pixel is drawn again.
    DrawCrop(frame, slide, PanZoomAt(path, t), &bands);
    DrawSlideCaption(frame, caption);
    const uint32_t handing = clk.TickCount();
    env.Target->PublishFrame(*env.Invoker, frame);
    ++framesShown_;
    if (moving && t >= 1.0) return;  // the end is held until the next slide
    const uint32_t after = clk.TickCount();
    clock.HandedOver(static_cast<uint32_t>(after - handing), after);
    // What a held frame cost says more about the window system's start than
    // about the drift's own frames.
    if (moving) {
      cost = PanZoomFrameCost(cost, static_cast<uint32_t>(after - now));
      period = NextPanZoomPeriod(period, cost);
    }
    // Frames keep to the period; after a late one the count starts again
    // rather than hurrying to make up for it.
    next += period;
    if (static_cast<int32_t>(after - next) > 0) next = after;
  }
}

}  // namespace glimmer
