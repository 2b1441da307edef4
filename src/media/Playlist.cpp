/*
 * Music advances in a loop: LoadMelody extracts and opens an item, MelodyOpened plays it, and the
 * player's notification returns through MPlayNotify to MoveOn, which picks an index and calls
 * LoadMelody again. ItemFailed feeds failures into the same loop. melodyIndex_ names both the
 * current item and its temp file, so the file is deleted before the index changes.
 */
#include "media/Playlist.h"

#include <cstdio>
#include <utility>

#include "package/ItemExtraction.h"

namespace glimmer {

Playlist::Playlist(MediaPlayer& player, Random& random, MoviePanel& movies, const std::string& exePath,
                   const SaverData& data)
    : player_(player), random_(random), movies_(movies), exePath_(exePath), data_(data) {
  // The callback captures this, so the playlist must still exist whenever the panel calls it.
  movies_.SetOnOpenFailed([this] { ResumeAfterVideo(); });
}

void Playlist::Reset() {
  melodyIndex_ = 0;
  melodyDeck_.clear();
  playlistDone_ = false;
  failuresInRow_ = 0;
}

void Playlist::Start() {
  if (Silent()) return;
  if (data_.Settings.ShuffleMelody) {
    // Deals the deck and starts its first item, as a completed track would.
    MPlayNotify(NotifyValue::Successful);
  } else {
    LoadMelody(melodyIndex_);
  }
}

void Playlist::LoadMelody(int index) {
  if (index < 0 || index >= MusicCount()) return;
  try {
    const std::optional<std::string> path = ExtractMusic(exePath_, data_.Pkg, index);
    // Thrown into the handler below, so a missing file counts as a failure just as an exception
    // does.
    if (!path) throw MediaError("music item not extracted");
    player_.Close();
    player_.SetFileName(*path);
    player_.Open([this](bool opened) { MelodyOpened(opened); });
  } catch (...) {
    ItemFailed();
  }
}

void Playlist::MelodyOpened(bool opened) {
  try {
    if (!opened) throw MediaError("music item cannot be opened");
    player_.Play();
    player_.SetNotify(true);
  } catch (...) {
    ItemFailed();
  }
}

void Playlist::ItemFailed() {
  try {
    player_.SetNotify(false);
    player_.Close();
    // With three items, failures one and two move on and the third stops. LoadMelody can fail
    // straight back into this method, so the count also bounds the recursion.
    if (++failuresInRow_ >= MusicCount()) {
      DeleteCurrentFile();
      return;
    }
    MoveOn();
  } catch (...) {
  }
}

void Playlist::MPlayNotify(NotifyValue value) {
  const bool video = movies_.VideoPlaying();
  // A playback error ends a video like its completion; for music it counts
  // as a failed item.
  if (value == NotifyValue::Failure && !video) {
    ItemFailed();
    return;
  }
  if (value != NotifyValue::Successful && value != NotifyValue::Failure) return;
  try {
    player_.SetNotify(false);
    if (video) {
      movies_.EndVideo();
    } else {
      failuresInRow_ = 0;
    }
    // Tested only after EndVideo, so a muted playlist still ends its video.
    if (Silent()) return;
    player_.Close();
    MoveOn();
  } catch (...) {
  }
}

void Playlist::ResumeAfterVideo() {
  if (Silent()) return;
  try {
    MoveOn();
  } catch (...) {
  }
}

void Playlist::MoveOn() {
  // Items with the same extension share one temp path; deleting after the load would remove the
  // new item's file.
  DeleteCurrentFile();
  ChooseNext();
  if (melodyIndex_ >= 0 && melodyIndex_ < MusicCount()) LoadMelody(melodyIndex_);
}

void Playlist::ChooseNext() {
  const int count = MusicCount();
  if (data_.Settings.ShuffleMelody) {
    if (melodyDeck_.empty() && !playlistDone_) {
      for (int i = 0; i < count; ++i) melodyDeck_.push_back(i);
      for (int j = 0; j < count; ++j) {
        const int r = random_.Next(count);
        std::swap(melodyDeck_[static_cast<size_t>(j)], melodyDeck_[static_cast<size_t>(r)]);
      }
    }
    if (!melodyDeck_.empty()) {
      // Dealt from the back: a deck of {2, 0, 1} plays 1, 0, 2.
      melodyIndex_ = melodyDeck_.back();
      melodyDeck_.pop_back();
      // Set as the last card is taken; that item still plays, and the following call yields -1.
      if (melodyDeck_.empty() && !data_.Settings.Loop) playlistDone_ = true;
    } else {
      melodyIndex_ = -1;
    }
  } else {
    ++melodyIndex_;
    if (melodyIndex_ >= count && data_.Settings.Loop) melodyIndex_ = 0;
  }
}

void Playlist::DeleteCurrentFile() {
  if (melodyIndex_ < 0 || melodyIndex_ >= MusicCount()) return;
  const auto path = TempFilePath(kMusicPrefix, data_.Pkg.Music[static_cast<size_t>(melodyIndex_)].Ext.Text());
  if (path) std::remove(path->c_str());
}

void Playlist::Finish() { DeleteCurrentFile(); }

}  // namespace glimmer
