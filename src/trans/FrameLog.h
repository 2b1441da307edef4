// Logs when each frame of a running transition starts and when its final
// frame is published, in milliseconds on the steady clock, one line each:
//   frame 1234.567
//   final 1240.012
// and when a picture is shown without a transition (the first one):
//   shown 1200.345
// and when a frame of the shown picture's pan and zoom starts:
//   drift 1300.002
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
  void OnShownDirectly() override { Line("shown"); }
  void OnDriftFrame() override { Line("drift"); }

 private:
  void Line(const char* what);
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
};

}  // namespace glimmer
