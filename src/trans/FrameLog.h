// Logs when each frame of a running transition starts and when its final
// frame is published, in milliseconds on the steady clock, one line each:
//   frame 1234.567
//   final 1240.012
// when a picture is shown without a transition (the first one):
//   shown 1200.345
// when a frame of the shown picture's pan and zoom starts, and the period
// its frames keep (ms):
//   drift 1300.002 16
// or, while it still holds the start of its path until the screen keeps up:
//   hold 1284.002
// when the next slide's preparation starts and ends on the prefetch worker:
//   prepare 1290.100
//   prepared 1710.400
// where each frame's time went, when it is drawn (D ms drawing, P ms handing
// its publications to the screen, waits for the one before included):
//   drawn 1239.001 D P
// and each presentation once the window system has read it (Q ms in the
// main thread's queue, R ms from its start until read), "shared" where the
// window system read it from the frame's own memory, "present" where it was
// copied into the window's buffer:
//   present 1241.250 Q R
//   shared 1241.250 Q R
// For measuring the pacing and the start-up of the running player
// (GLIMMER_FRAME_LOG).
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "trans/TransEnv.h"

namespace glimmer {

class FrameLog final : public TransObserver {
 public:
  // Appends to the file at path; logs nothing when it cannot be opened.
  explicit FrameLog(const std::string& path);
  ~FrameLog() override;
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  void OnFrameStart() override;
  void OnPublish(PublishKind kind, const Rect& src, const Rect& dst) override;
  void OnPublished() override;
  void OnFrameDrawn() override;
  void OnShownDirectly() override { Line("shown"); }
  void OnDriftFrame(uint32_t periodMs) override { Line("drift", periodMs); }
  void OnDriftHold() override { Line("hold"); }
  void OnSlidePreparation(bool started) override { Line(started ? "prepare" : "prepared"); }
  // From the window's image, on the main thread.
  void OnPresented(double queuedMs, double readMs, bool fromMemory);

 private:
  static double Now();
  void Line(const char* what, double a = -1, double b = -1);
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  // The worker's running frame: when it started, when the publication in
  // progress started, and the time its publications took so far.
  double frameStart_ = 0;
  double publishStart_ = 0;
  double publishing_ = 0;
};

}  // namespace glimmer
