// MoviePanel: video items. A video plays in the movie panel through the
// media player that also plays the music; the slideshow timer stays off
// until its end, when the panel is hidden, the video file deleted and the
// timer restarted after 1 ms.
#pragma once

#include <functional>
#include <string>

#include "media/DisplayPanel.h"
#include "platform/MediaPlayer.h"
#include "platform/Random.h"
#include "platform/Timer.h"

namespace glimmer {

class MoviePanel {
 public:
  MoviePanel(MediaPlayer& player, DisplayPanel& panel, Timer& itemTimer, Random& random);

  // Closes whatever the player has open (the music) and starts opening the
  // video at path; the slideshow timer stays off from now on. Once the
  // player knows the video, the panel is placed by the fitting mode and the
  // video plays. A video that cannot be opened or played ends at once like
  // a finished one (its file deleted, the next item after 1 ms) and the
  // open-failure handler runs; an error inside this call is passed on after
  // the same clean-up, without the handler.
  void PlayVideo(const std::string& path, int fitMode, int screenW, int screenH);
  // True from PlayVideo until the video has ended (opening included).
  bool VideoPlaying() const { return videoPlaying_; }
  void SetOnOpenFailed(std::function<void()> handler) { onOpenFailed_ = std::move(handler); }
  // The video has ended: player closed, panel hidden, file deleted,
  // slideshow timer restarted after 1 ms.
  void EndVideo();
  // The saver ends: a playing video is closed and its file deleted.
  void Finish();

 private:
  void CloseVideo();
  void VideoOpened(bool opened, int fitMode, int screenW, int screenH);

  MediaPlayer& player_;
  DisplayPanel& panel_;
  Timer& itemTimer_;
  Random& random_;
  bool videoPlaying_ = false;
  std::function<void()> onOpenFailed_;
};

}  // namespace glimmer
