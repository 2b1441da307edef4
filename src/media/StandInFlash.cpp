/*
 * Represents a movie by a still picture and a timer. SetMovie reads the header, and SetMovie,
 * SetVisible and SetBounds finish in Show, which draws or clears the picture from the current
 * state. Without header_, Play does nothing and Show clears the host.
 */
#include "media/StandInFlash.h"

#include <filesystem>

#include "package/FlashProvisioning.h"
#include "slides/TextOverlay.h"

namespace glimmer {

namespace {

constexpr Pixel kFrameFill = 0xFF1C2A3Au;
constexpr Pixel kFrameEdge = 0xFF7FA7C9u;
constexpr Color kTextColor = 0x00FFFFFF;
constexpr int kEdge = 2;
constexpr int kCentred = 6;

}  // namespace

Bitmap32 DrawFlashStandIn(int width, int height, const std::string& name, int movieWidth, int movieHeight) {
  Bitmap32 picture(width, height);
  picture.Clear(kFrameEdge);
  picture.FillRect(Rect{kEdge, kEdge, width - kEdge, height - kEdge}, kFrameFill);
  const std::string text =
      name + "\n" + std::to_string(movieWidth) + " \xC3\x97 " + std::to_string(movieHeight);
  // A height of 240 gives size 20, while 60 gives 5, raised to 6, and 480 gives 40, cut to 24.
  const int size = std::clamp(height / 12, 6, 24);
  DrawTextOverlay(picture, text, kTextColor, 0, "DejaVu Sans", size, kTextBold, 0, kCentred, true, false, false);
  return picture;
}

StandInFlashControl::StandInFlashControl(void* host, HostCanvas& canvas, Clock& clock)
    : host_(host), canvas_(canvas), clock_(clock) {}

StandInFlashControl::~StandInFlashControl() {
  if (visible_) canvas_.ClearPicture(host_);
}

void StandInFlashControl::SetMovie(const std::string& path) {
  movie_ = path;
  // A new movie starts out stopped, even if the previous one was playing; Play has to be called
  // after it.
  playing_ = false;
  header_.reset();
  if (path != "none") {
    try {
      header_ = ReadSwfMovie(path);
    } catch (const SwfError&) {
    }
  }
  Show();
}

void StandInFlashControl::SetPlaying(bool playing) {
  if (playing) {
    Play();
  } else {
    Stop();
  }
}

void StandInFlashControl::Play() {
  if (!header_) return;
  playing_ = true;
  // Each Play counts from zero again, also when the movie is already playing.
  startTick_ = clock_.TickCount();
}

bool StandInFlashControl::IsPlaying() {
  // The end is noticed only here, so Playing() stays true until this is called. 120 frames at 12
  // per second end after 10 seconds.
  if (playing_ && header_ && header_->Ends()) {
    // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFF00 to 0x00000100
    // is 512 ms.
    const double elapsed = static_cast<uint32_t>(clock_.TickCount() - startTick_) / 1000.0;
    if (elapsed >= header_->Seconds()) playing_ = false;
  }
  return playing_;
}

void StandInFlashControl::SetVisible(bool visible) {
  visible_ = visible;
  Show();
}

void StandInFlashControl::SetBounds(const Rect& bounds) {
  bounds_ = bounds;
  Show();
}

void StandInFlashControl::Show() {
  if (!visible_ || !header_ || bounds_.Width() <= 0 || bounds_.Height() <= 0) {
    canvas_.ClearPicture(host_);
    return;
  }
  const std::string name = std::filesystem::path(movie_).filename().string();
  canvas_.ShowPicture(host_, bounds_,
                      DrawFlashStandIn(bounds_.Width(), bounds_.Height(), name, header_->Width, header_->Height));
}

std::unique_ptr<FlashControl> StandInFlashControlFactory::CreateFlashControl(void* host) {
  // Looked up on each call, so a class registered later works with the same factory.
  if (!FlashClassRegistered(registry_)) throw OleSysError("Class not registered");
  return std::make_unique<StandInFlashControl>(host, canvas_, clock_);
}

}  // namespace glimmer
