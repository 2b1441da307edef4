/*
 * Plays a Flash movie in a newly made control inside the panel and later takes it down. PlayFlash
 * wraps StartMovie, which sizes the panel from the movie's header before playing;
 * CloseAndStopFlash hides and unloads the movie but keeps the control, because the next start
 * refuses to run without one. flashPlaying_ marks the time between the two, and MovieStopped
 * reports an end only then.
 */
#include "media/FlashHost.h"

#include <cstdio>
#include <stdexcept>

#include "media/SwfHeader.h"
#include "platform/Trace.h"

namespace glimmer {

bool FlashEndWatched(int32_t duration) { return duration != kNoEndWatch; }

// -2 and -1 both become 86400, while 0 and 15 stay as they are.
int32_t FlashDurationAfterStart(int32_t duration) { return duration < 0 ? kFlashDayDuration : duration; }

FlashHost::FlashHost(FlashControlFactory& factory, DisplayPanel& panel, Timer& flashTimer, Random& random)
    : factory_(factory), panel_(panel), flashTimer_(flashTimer), random_(random) {}

void FlashHost::CreateControl() {
  control_ = factory_.CreateFlashControl(panel_.NativeHost());
  control_->SetVisible(false);
}

void FlashHost::PlayFlash(const std::string& path, int fitMode, int screenW, int screenH, int32_t& duration) {
  try {
    StartMovie(path, fitMode, screenW, screenH, duration);
  } catch (...) {
    std::remove(path.c_str());
    throw;
  }
}

void FlashHost::StartMovie(const std::string& path, int fitMode, int screenW, int screenH, int32_t& duration) {
  if (!control_) throw std::runtime_error("no Flash control");
  control_->Stop();
  // The old control is destroyed before its successor is created in the same native host.
  control_.reset();
  control_ = factory_.CreateFlashControl(panel_.NativeHost());
  control_->SetVisible(true);
  control_->SetMovie(path);
  const SwfHeader header = ReadSwfHeader(control_->Movie());
  const int width = SwfFrameWidth(header);
  const int height = SwfFrameHeight(header);
  Trace("SWF moviewidth = " + std::to_string(width));
  Trace("SWF movieheight = " + std::to_string(height));
  const Rect bounds = MoviePanelRect(fitMode, SizeRect(width, height), screenW, screenH, random_);
  panel_.SetBounds(bounds);
  control_->SetBounds(SizeRect(bounds.Width(), bounds.Height()));
  panel_.SetVisible(true);
  flashPlaying_ = true;
  // Must test duration before the next statement overwrites a -2 with 86400.
  if (FlashEndWatched(duration)) flashTimer_.SetEnabled(true);
  duration = FlashDurationAfterStart(duration);
  control_->Play();
}

bool FlashHost::MovieStopped() { return flashPlaying_ && control_ && !control_->IsPlaying(); }

void FlashHost::CloseAndStopFlash() {
  if (control_) {
    control_->Stop();
    control_->SetPlaying(false);
    control_->SetVisible(false);
    // Read before "none" replaces it; on a repeated close the name is already "none" and no file
    // is removed.
    const std::string movie = control_->Movie();
    control_->SetMovie("none");
    if (movie != "none") std::remove(movie.c_str());
  }
  panel_.SetVisible(false);
  flashPlaying_ = false;
  flashTimer_.SetEnabled(false);
}

}  // namespace glimmer
