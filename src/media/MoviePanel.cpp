/*
 * Takes one video from opening to the deletion of its file. PlayVideo stops the item timer and
 * gives Open a callback; VideoOpened then places the panel and plays, or falls through to
 * EndVideo. CloseVideo is the shared teardown, to which EndVideo adds the 1 ms timer that brings
 * the next item; Finish closes without it.
 */
#include "media/MoviePanel.h"

#include <cstdio>

#include "slides/Fitting.h"

namespace glimmer {

Rect MoviePanelRect(int fitMode, const Rect& movieRect, int screenW, int screenH, Random& random) {
  const PanelPlacement p = PlaceMoviePanel(fitMode, movieRect, screenW, screenH, random);
  return Rect{p.Left, p.Top, p.Left + p.Width, p.Top + p.Height};
}

MoviePanel::MoviePanel(MediaPlayer& player, DisplayPanel& panel, Timer& itemTimer, Random& random)
    : player_(player), panel_(panel), itemTimer_(itemTimer), random_(random) {}

void MoviePanel::PlayVideo(const std::string& path, int fitMode, int screenW, int screenH) {
  player_.SetNotify(false);
  player_.SetDisplay(nullptr);
  player_.Close();
  player_.SetFileName(path);
  itemTimer_.SetEnabled(false);
  // Set before Open, since a failure reported during that call already clears it through
  // CloseVideo.
  videoPlaying_ = true;
  try {
    // The outcome may come before Open returns.
    player_.Open([this, fitMode, screenW, screenH](bool opened) { VideoOpened(opened, fitMode, screenW, screenH); });
  } catch (...) {
    CloseVideo();
    throw;
  }
}

void MoviePanel::VideoOpened(bool opened, int fitMode, int screenW, int screenH) {
  if (opened) {
    try {
      const Rect bounds = MoviePanelRect(fitMode, player_.DisplayRect(), screenW, screenH, random_);
      panel_.SetBounds(bounds);
      // The panel has its final bounds before the player draws in it, and is shown only after Play
      // succeeded.
      player_.SetDisplay(panel_.NativeHost());
      player_.SetDisplayRect(SizeRect(bounds.Width(), bounds.Height()));
      player_.Play();
      panel_.SetVisible(true);
      player_.SetNotify(true);
      return;
    } catch (...) {
    }
  }
  // Teardown comes first, so the handler runs with VideoPlaying already false.
  EndVideo();
  if (onOpenFailed_) onOpenFailed_();
}

void MoviePanel::CloseVideo() {
  player_.SetNotify(false);
  // Fetched before Close, for the removal below.
  const std::string file = player_.FileName();
  // The taskbar that the end once hid and showed again has no counterpart.
  player_.Close();
  player_.SetDisplay(nullptr);
  panel_.SetVisible(false);
  std::remove(file.c_str());
  videoPlaying_ = false;
}

void MoviePanel::EndVideo() {
  CloseVideo();
  itemTimer_.SetInterval(1);
  itemTimer_.SetEnabled(true);
}

void MoviePanel::Finish() {
  if (videoPlaying_) CloseVideo();
}

}  // namespace glimmer
