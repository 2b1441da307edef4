// MoviePanel: video items. A video plays in the movie panel through the
// media player that also plays the music; the slideshow timer stays off
// until its end, when the panel is hidden, the video file deleted and the
// timer restarted after 1 ms.
#pragma once

#include <string>

#include "media/DisplayPanel.h"
#include "platform/MediaPlayer.h"
#include "platform/Random.h"
#include "platform/Timer.h"

namespace glimmer {

class MoviePanel {
 public:
  MoviePanel(MediaPlayer& player, DisplayPanel& panel, Timer& itemTimer, Random& random);

  // Closes whatever the player has open (the music), opens the video at
  // path, places the panel by the fitting mode and plays it. A video that
  // cannot be opened or played is closed, its file deleted, and the error
  // passed on (the item is skipped).
  void PlayVideo(const std::string& path, int fitMode, int screenW, int screenH);
  bool VideoPlaying() const { return videoPlaying_; }
  // The video has ended: player closed, panel hidden, file deleted,
  // slideshow timer restarted after 1 ms.
  void EndVideo();
  // The saver ends: a playing video is closed and its file deleted.
  void Finish();

 private:
  void CloseVideo();

  MediaPlayer& player_;
  DisplayPanel& panel_;
  Timer& itemTimer_;
  Random& random_;
  bool videoPlaying_ = false;
};

}  // namespace glimmer
