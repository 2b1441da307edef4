/*
 * Turns transition callbacks into timestamped text lines. OnFrameStart zeroes the publishing
 * total, each OnPublish and OnPublished pair adds to it, and OnFrameDrawn subtracts it from the
 * frame's time. Line does all the writing, under the mutex.
 */
#include "trans/FrameLog.h"

#include <algorithm>
#include <chrono>

namespace glimmer {

FrameLog::FrameLog(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FrameLog::~FrameLog() {
  if (file_ != nullptr) std::fclose(file_);
}

double FrameLog::Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void FrameLog::Line(const char* what, double a, double b) {
  // Stamped before the lock, so waiting for another thread's line does not shift the time.
  const double ms = Now();
  std::lock_guard lock(mutex_);
  if (file_ == nullptr) return;
  // Negative means absent: drift passes 16 alone, printed without decimals.
  if (a < 0)
    std::fprintf(file_, "%s %.3f\n", what, ms);
  else if (b < 0)
    std::fprintf(file_, "%s %.3f %.0f\n", what, ms, a);
  else
    std::fprintf(file_, "%s %.3f %.3f %.3f\n", what, ms, a, b);
  std::fflush(file_);
}

// The frame and publication times are the worker's alone: no lock.
void FrameLog::OnFrameStart() {
  frameStart_ = Now();
  publishing_ = 0;
  Line("frame");
}

void FrameLog::OnPublish(PublishKind kind, const Rect&, const Rect&) {
  publishStart_ = Now();
  if (kind == PublishKind::Final) Line("final");
}

void FrameLog::OnPublished() { publishing_ += Now() - publishStart_; }

void FrameLog::OnFrameDrawn() {
  const double busy = Now() - frameStart_;
  // A frame of 12 ms with 5 ms publishing logs 7 and 5.
  Line("drawn", std::max(busy - publishing_, 0.0), publishing_);
}

void FrameLog::OnPresented(double queuedMs, double readMs, bool fromMemory) {
  Line(fromMemory ? "shared" : "present", queuedMs, readMs);
}

}  // namespace glimmer
