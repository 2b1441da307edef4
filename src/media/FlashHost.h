// FlashHost: Flash items. The movie plays in the Flash control inside the
// movie panel, which is placed by the movie's frame size from its header;
// the end watch (FlashTimer) notices when a movie has stopped, and the
// item's Duration decides whether it is watched and how long the slideshow
// waits for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/DisplayPanel.h"
#include "platform/FlashControlFactory.h"
#include "platform/Random.h"
#include "platform/Timer.h"

namespace glimmer {

// Duration rules: -2 shows once without the end watch; any negative value
// is replaced by a day, so that the slideshow waits for the movie.
inline constexpr int32_t kNoEndWatch = -2;
inline constexpr int32_t kFlashDayDuration = 86400;
// Whether an item with this Duration gets the end watch.
bool FlashEndWatched(int32_t duration);
// The Duration stored back into the entry when the item starts.
int32_t FlashDurationAfterStart(int32_t duration);

class FlashHost {
 public:
  FlashHost(FlashControlFactory& factory, DisplayPanel& panel, Timer& flashTimer, Random& random);

  // The first control, created at start when the package carries one;
  // throws OleSysError when the control is not registered.
  void CreateControl();
  // Replaces the control by a new one and plays the movie at path in the
  // panel placed by the fitting mode; duration is the item's Duration,
  // updated by the rules above. Throws when there is no control from the
  // start, or the movie header cannot be read; the movie file is deleted
  // then.
  void PlayFlash(const std::string& path, int fitMode, int screenW, int screenH, int32_t& duration);
  // The end watch's question: a movie is on screen and no longer plays.
  bool MovieStopped();
  // Ends the Flash item: stopped, hidden, unloaded and its file deleted;
  // the control is kept.
  void CloseAndStopFlash();
  bool FlashPlaying() const { return flashPlaying_; }
  FlashControl* Control() { return control_.get(); }

 private:
  void StartMovie(const std::string& path, int fitMode, int screenW, int screenH, int32_t& duration);

  FlashControlFactory& factory_;
  DisplayPanel& panel_;
  Timer& flashTimer_;
  Random& random_;
  std::unique_ptr<FlashControl> control_;
  bool flashPlaying_ = false;
};

}  // namespace glimmer
