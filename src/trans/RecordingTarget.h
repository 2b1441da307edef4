// A TransTarget for tests, tools and benchmarks: an in-memory screen that
// applies every copy (stretching like the real screen) and records it.
#pragma once

#include <mutex>
#include <vector>

#include "trans/TransEnv.h"

namespace glimmer {

class RecordingTarget : public TransTarget {
 public:
  struct Copy {
    Rect Dst;
    Rect Src;
    friend bool operator==(const Copy&, const Copy&) = default;
  };

  RecordingTarget(int width, int height) : screen_(width, height) {}

  void CopyRect(const Rect& dstRect, const Bitmap32& src, const Rect& srcRect) override;
  void Snapshot(Bitmap32& out, int width, int height) override;

  // What the screen shows now / what it has received so far (copies).
  Bitmap32 Screen() const;
  std::vector<Copy> Copies() const;
  size_t CopyCount() const;
  // Puts a picture on the screen without recording it (the "current picture").
  void Show(const Bitmap32& picture);
  void ClearCopies();
  // Benchmarks turn the record off; copies still land on the screen.
  void SetRecording(bool on);

 private:
  mutable std::mutex mutex_;
  Bitmap32 screen_;
  std::vector<Copy> copies_;
  bool recording_ = true;
};

}  // namespace glimmer
