// Playlist: the package's music, played one item after another through the
// media player and advanced on its completion notifications. The order is
// sequential or shuffled (a deck dealt once per round), optionally looped;
// Mute switches it off. Each item is extracted to "SSSND" + its extension
// just before it plays and deleted after.
//
// An item that cannot be extracted, opened or played moves the playlist on
// as if it had played; once every item of a round has failed in a row the
// playlist stops, so a list of broken items does not spin.
#pragma once

#include <string>
#include <vector>

#include "media/MoviePanel.h"
#include "package/ReadData.h"
#include "platform/MediaPlayer.h"
#include "platform/Random.h"

namespace glimmer {

class Playlist {
 public:
  // data: the package and settings as read, owned by the window.
  Playlist(MediaPlayer& player, Random& random, MoviePanel& movies, const std::string& exePath,
           const SaverData& data);

  // After the package has been read: index 0, no deck.
  void Reset();
  // The start of the music in saver mode.
  void Start();
  // Extracts item index and starts opening it; it plays once open. Nothing
  // when index is past the end.
  void LoadMelody(int index);
  // The media player's completion handler (music and video).
  void MPlayNotify(NotifyValue value);
  // A video failed to open after the music had been closed for it: the
  // playlist moves on to its next item. Called by the movie panel for an
  // open that failed after PlayVideo returned.
  void ResumeAfterVideo();
  // The saver ends: the current item's file is deleted (stopping the player
  // is the end request's part).
  void Finish();
  // Off: this copy plays no music, as with Mute (another copy of the saver
  // plays it); on by default.
  void SetSounding(bool sounding) { sounding_ = sounding; }

  int MelodyIndex() const { return melodyIndex_; }
  const std::vector<int>& MelodyDeck() const { return melodyDeck_; }
  bool PlaylistDone() const { return playlistDone_; }

 private:
  int MusicCount() const { return static_cast<int>(data_.Pkg.Music.size()); }
  bool Silent() const { return data_.Settings.Mute || !sounding_; }
  void DeleteCurrentFile();
  void ChooseNext();
  // Deletes the finished item's file, picks the next and plays it.
  void MoveOn();
  void MelodyOpened(bool opened);
  void ItemFailed();

  MediaPlayer& player_;
  Random& random_;
  MoviePanel& movies_;
  const std::string& exePath_;
  const SaverData& data_;
  int melodyIndex_ = 0;
  std::vector<int> melodyDeck_;
  bool playlistDone_ = false;
  int failuresInRow_ = 0;
  bool sounding_ = true;
};

}  // namespace glimmer
