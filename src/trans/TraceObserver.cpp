/*
 * Turns the worker's frame starts and publications into trace lines, with one mutex over the
 * counter and the list so that another thread can read them mid-transition.
 */
#include "trans/TraceObserver.h"

namespace glimmer {

namespace {

const char* KindName(PublishKind kind) {
  switch (kind) {
    // The final frame is also copied from the new picture; only its frame field tells it apart.
    case PublishKind::New:
    case PublishKind::Final: return "new";
    case PublishKind::Old: return "old";
    case PublishKind::Work: return "work";
  }
  return "?";
}

std::string RectText(const Rect& r) {
  return std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) + " " +
         std::to_string(r.Bottom);
}

}  // namespace

std::string TraceObserver::FormatLine(const std::string& frame, PublishKind kind, const Rect& src,
                                      const Rect& dst) {
  return frame + " " + KindName(kind) + " " + RectText(src) + " " + RectText(dst);
}

void TraceObserver::OnFrameStart() {
  std::lock_guard lock(mutex_);
  ++frames_;
}

void TraceObserver::OnPublish(PublishKind kind, const Rect& src, const Rect& dst) {
  std::lock_guard lock(mutex_);
  // Frame starts count from 1, so the first frame's lines begin with "1"; the final publication
  // has no frame start and leaves the count alone.
  const std::string frame = kind == PublishKind::Final ? "final" : std::to_string(frames_);
  lines_.push_back(FormatLine(frame, kind, src, dst));
}

std::vector<std::string> TraceObserver::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

int TraceObserver::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

// Frames() takes the non-recursive mutex, so this must not hold it.
std::string TraceObserver::Summary() const { return "frames " + std::to_string(Frames()); }

}  // namespace glimmer
