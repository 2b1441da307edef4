#include "trans/FrameLog.h"

#include <chrono>

namespace glimmer {

FrameLog::FrameLog(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FrameLog::~FrameLog() {
  if (file_ != nullptr) std::fclose(file_);
}

void FrameLog::Line(const char* what) {
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  std::lock_guard lock(mutex_);
  if (file_ == nullptr) return;
  std::fprintf(file_, "%s %.3f\n", what, ms);
  std::fflush(file_);
}

void FrameLog::OnFrameStart() { Line("frame"); }

void FrameLog::OnPublish(PublishKind kind, const Rect&, const Rect&) {
  if (kind == PublishKind::Final) Line("final");
}

}  // namespace glimmer
