// The worker that pans and zooms the shown picture: while a still picture
// is on screen, it draws the slide's frame along its PanZoomPath at the
// display's frame rate and publishes each frame to the image control the
// way a transition does, at the rate the machine keeps up with, its rows
// drawn on a few threads. At most one runs; the slideshow stops it before
// anything else draws on the screen, and the last drifted frame stays
// there for the next transition to start from.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "gfx/Bitmap32.h"
#include "gfx/RowBands.h"
#include "slides/PanZoom.h"
#include "slides/SlideComposition.h"
#include "trans/TransEnv.h"

namespace glimmer {

class PanZoomPlayer {
 public:
  PanZoomPlayer() = default;
  ~PanZoomPlayer() { Stop(); }
  PanZoomPlayer(const PanZoomPlayer&) = delete;
  PanZoomPlayer& operator=(const PanZoomPlayer&) = delete;

  // Main thread: drifts slide (the frame now on env.Target, same size) along
  // path over durationMs, then holds the end. Stops a running one first.
  // The path starts moving once the screen keeps up (see PanZoomClock).
  // caption, unless its text is empty, is drawn over every drifted frame.
  void Start(const TransEnv& env, Bitmap32 slide, const PanZoomPath& path, uint32_t durationMs,
             SlideCaption caption = {});
  // Main thread: ends the drift at its next frame and waits for the worker,
  // running the main thread's queue meanwhile so that a publication it
  // waits for can finish. Nothing happens when none runs.
  void Stop();
  bool Running() const { return worker_.joinable(); }
  // Frames published by the last drift (tests, benchmarks).
  int FramesShown() const { return framesShown_.load(); }
  // The threads that draw each frame (the worker's own included); from the
  // next Start on. 1 draws on the worker alone.
  void SetDrawThreads(int threads) { drawThreads_ = std::max(threads, 1); }

 private:
  void Run(TransEnv env, Bitmap32 slide, PanZoomPath path, uint32_t durationMs, const SlideCaption& caption,
           int threads);

  std::thread worker_;
  MainThreadInvoker* invoker_ = nullptr;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<std::atomic<bool>> done_;
  std::atomic<int> framesShown_{0};
  int drawThreads_ = RowBands::ForThisMachine();
};

}  // namespace glimmer
