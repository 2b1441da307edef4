/*
 * Keeps a screen in memory behind one mutex, held for the whole of each method, so a copy and its
 * record appear together.
 */
#include "trans/RecordingTarget.h"

namespace glimmer {

void RecordingTarget::CopyRect(const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) {
  std::lock_guard lock(mutex_);
  StretchCopy(screen_, dstRect, src, srcRect);
  if (recording_) copies_.push_back({dstRect, srcRect});
}

void RecordingTarget::Snapshot(Bitmap32& out, int width, int height) {
  std::lock_guard lock(mutex_);
  out.SetSize(width, height);
  // The qualifier is needed: inside the class the bare name finds the member CopyRect.
  glimmer::CopyRect(out, 0, 0, screen_, SizeRect(width, height));
}

// Returns a copy, so the caller can examine it while further copies arrive.
Bitmap32 RecordingTarget::Screen() const {
  std::lock_guard lock(mutex_);
  return screen_;
}

std::vector<RecordingTarget::Copy> RecordingTarget::Copies() const {
  std::lock_guard lock(mutex_);
  return copies_;
}

size_t RecordingTarget::CopyCount() const {
  std::lock_guard lock(mutex_);
  return copies_.size();
}

void RecordingTarget::Show(const Bitmap32& picture) {
  std::lock_guard lock(mutex_);
  glimmer::CopyRect(screen_, 0, 0, picture, picture.BoundsRect());
}

void RecordingTarget::ClearCopies() {
  std::lock_guard lock(mutex_);
  copies_.clear();
}

// Entries made earlier stay until ClearCopies.
void RecordingTarget::SetRecording(bool on) {
  std::lock_guard lock(mutex_);
  recording_ = on;
}

}  // namespace glimmer
