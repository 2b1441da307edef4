// Writes one line per publication of a running transition, in the trace
// format of `glimmerbox effect trace`:
//   F K L T R B l t r b
// F the frame number (counted by frame starts; "final" for the final full
// frame), K new/old/work, then the source and the destination rectangle.
// Summary() gives the closing "frames C" line.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "trans/TransEnv.h"

namespace glimmer {

class TraceObserver : public TransObserver {
 public:
  void OnFrameStart() override;
  void OnPublish(PublishKind kind, const Rect& src, const Rect& dst) override;

  std::vector<std::string> Lines() const;
  int Frames() const;
  std::string Summary() const;  // "frames C"

  static std::string FormatLine(const std::string& frame, PublishKind kind, const Rect& src, const Rect& dst);

 private:
  mutable std::mutex mutex_;
  int frames_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace glimmer
