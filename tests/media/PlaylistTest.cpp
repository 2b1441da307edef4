// The music playlist: order, loop, shuffle, one random item, mute, the
// temporary files, videos in between and broken items.
#include <gtest/gtest.h>

#include "MediaRig.h"

namespace glimmer::test {
namespace {

// Each item's extension carries its index, which is how Played() can tell from the file names
// which tracks were opened.
PackageContent Music(int count) {
  PackageContent c;
  for (int i = 0; i < count; ++i) c.Music.push_back(Track(i));
  return c;
}

// Starts the playlist and lets every track end, up to limit tracks.
std::vector<int> PlayThrough(MediaRig& rig, int limit) {
  // Start opens the first track before the loop ends one, so the result can hold limit + 1
  // entries: a looping list with limit 3 gives four. The loop also stops once the player is
  // closed, that is when the music is over.
  rig.playlist.Start();
  for (int i = 0; i < limit && rig.player.IsOpen(); ++i) rig.EndTrack();
  return rig.Played();
}

TEST(Playlist, SequentialPlaysEachItemOnceThenStaysSilent) {
  MediaRig rig;
  rig.Load(Music(3));
  // The limit of 10 is well above three tracks, so the stop is the playlist's own. The index is
  // then 3, one past the last item.
  EXPECT_EQ(PlayThrough(rig, 10), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(rig.playlist.MelodyIndex(), 3);
  // A video that ends afterwards does not restart the music.
  WriteBytes(TempFolder() + "SSIMG.avi", Pattern(100));
  rig.movies.PlayVideo(TempFolder() + "SSIMG.avi", 0, 800, 600);
  rig.EndTrack();
  EXPECT_EQ(rig.Played(), (std::vector<int>{0, 1, 2, -1}));
  EXPECT_FALSE(rig.player.IsOpen());
}

TEST(Playlist, LoopRepeatsTheList) {
  MediaRig one;
  // Settings may be set before Load, which replaces the package and resets the playlist but leaves
  // the settings alone.
  one.data.Settings.Loop = true;
  one.Load(Music(1));
  EXPECT_EQ(PlayThrough(one, 3), (std::vector<int>{0, 0, 0, 0}));
  MediaRig two;
  two.data.Settings.Loop = true;
  two.Load(Music(2));
  EXPECT_EQ(PlayThrough(two, 4), (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST(Playlist, ShuffleDealsADeckOncePerRound) {
  // Draws 2, 0, 1 turn 0 1 2 into 1 0 2 (swap 0<->2, 1<->0, 2<->1); the deck
  // plays from its end: 2, 0, 1.
  MediaRig once({2, 0, 1});
  once.data.Settings.ShuffleMelody = true;
  once.Load(Music(3));
  EXPECT_EQ(PlayThrough(once, 10), (std::vector<int>{2, 0, 1}));
  EXPECT_TRUE(once.playlist.PlaylistDone());
  // A deck is played from its end, so the index runs down through 2, 1 and 0 and stands at -1 when
  // the deck is used up.
  EXPECT_EQ(once.playlist.MelodyIndex(), -1);
  // Each of the three swaps draws from the full 3, not from a shrinking range, so the number of
  // requests divided by three is the number of deals.
  EXPECT_EQ(once.rng.asked, (std::vector<int>{3, 3, 3}));  // no second deal

  // With Loop a new deck follows (draws 0, 0, 0 make 2 0 1: played 1, 0, 2).
  MediaRig looped({2, 0, 1, 0, 0, 0});
  looped.data.Settings.ShuffleMelody = true;
  looped.data.Settings.Loop = true;
  looped.Load(Music(3));
  // The second deck is dealt from 0 1 2 again, not from the order the first deal left; otherwise
  // the same draws would give another sequence.
  EXPECT_EQ(PlayThrough(looped, 5), (std::vector<int>{2, 0, 1, 1, 0, 2}));
  EXPECT_FALSE(looped.playlist.PlaylistDone());
}

TEST(Playlist, OneRandomItemIsTheWholePlaylist) {
  for (bool loop : {false, true}) {
    MediaRig rig;
    rig.data.Settings.Loop = loop;
    rig.Load(Music(5));
    ScriptedRandom draw({3});
    // Comes after Load, which would replace the reduced package. The draw of 3 picks the item with
    // extension .m3, and its own random source leaves the rig's draws untouched.
    ApplyPlayOneRandom(rig.data.Pkg, true, draw);
    PlayThrough(rig, 3);
    EXPECT_EQ(rig.Played(), loop ? (std::vector<int>{3, 3, 3, 3}) : (std::vector<int>{3})) << "loop " << loop;
  }
}

// Mute holds back the music, not the video: the -1 shows that the video was still opened, and no
// track follows its end.
TEST(Playlist, MuteMeansNoMusicAtStartNorAfterAVideo) {
  MediaRig rig;
  rig.data.Settings.Mute = true;
  rig.Load(Music(2));
  rig.playlist.Start();
  EXPECT_TRUE(rig.player.Opened.empty());
  WriteBytes(TempFolder() + "SSIMG.avi", Pattern(100));
  rig.movies.PlayVideo(TempFolder() + "SSIMG.avi", 0, 800, 600);
  rig.EndTrack();
  EXPECT_EQ(rig.Played(), (std::vector<int>{-1}));
  EXPECT_FALSE(rig.player.IsOpen());
}

// A track's file lives as long as the track plays. With Loop on the music never runs out, so it is
// Finish that removes the last file.
TEST(Playlist, EachTrackIsDeletedWhenItEndsAndTheLastAtTheEnd) {
  MediaRig rig;
  rig.data.Settings.Loop = true;
  rig.Load(Music(2));
  rig.playlist.Start();
  EXPECT_TRUE(std::filesystem::exists(MusicFile(0)));
  rig.EndTrack();
  EXPECT_FALSE(std::filesystem::exists(MusicFile(0)));
  EXPECT_TRUE(std::filesystem::exists(MusicFile(1)));
  rig.playlist.Finish();
  EXPECT_EQ(MediaRig::TempFiles(), std::vector<std::string>{});
}

TEST(Playlist, OnlySuccessfulCompletionsMoveItOn) {
  MediaRig rig;
  rig.Load(Music(2));
  rig.playlist.Start();
  // Failure is not in this list because it does move the playlist on, as
  // APlaybackErrorMovesToTheNextItem shows.
  for (NotifyValue v : {NotifyValue::Aborted, NotifyValue::Superseded}) {
    // Notification is switched on before each completion, so it is the value alone that keeps the
    // playlist on track 0.
    rig.player.SetNotify(true);
    rig.player.Complete(v);
  }
  EXPECT_EQ(rig.Played(), (std::vector<int>{0}));
}

// The interrupted track 0 is neither resumed nor repeated: its file is gone and the playlist
// continues with track 1.
TEST(Playlist, AVideoInterruptsTheMusicAndThePlaylistMovesOnAfterIt) {
  MediaRig rig;
  rig.data.Settings.Loop = true;
  rig.Load(Music(3));
  rig.playlist.Start();
  WriteBytes(TempFolder() + "SSIMG.avi", Pattern(100));
  rig.movies.PlayVideo(TempFolder() + "SSIMG.avi", 0, 800, 600);
  rig.EndTrack();
  EXPECT_EQ(rig.Played(), (std::vector<int>{0, -1, 1}));
  EXPECT_FALSE(std::filesystem::exists(MusicFile(0)));
  EXPECT_FALSE(std::filesystem::exists(TempFolder() + "SSIMG.avi"));
  rig.playlist.Finish();
}

// Three items in a row fail, each at a different stage, so the end of track 0 has to carry the
// playlist past 1, 2 and 3 to 4. No file of a failed item may stay behind.
TEST(Playlist, BrokenItemsAreSkipped) {
  MediaRig rig;
  PackageContent c = Music(5);
  c.Music[1].Entry.Ext.Set("/../x");  // refused: never extracted
  c.Music[2].Data.clear();            // extracted empty: cannot be opened
  rig.Load(c);
  rig.player.Unplayable = "SSSND.m3";  // the device cannot play it
  EXPECT_EQ(PlayThrough(rig, 10), (std::vector<int>{0, 4}));
  EXPECT_EQ(MediaRig::TempFiles(), std::vector<std::string>{});
}

TEST(Playlist, APlaybackErrorMovesToTheNextItem) {
  MediaRig rig;
  rig.data.Settings.Loop = true;
  rig.Load(Music(2));
  rig.playlist.Start();
  rig.player.Complete(NotifyValue::Failure);
  EXPECT_EQ(rig.Played(), (std::vector<int>{0, 1}));
  EXPECT_FALSE(std::filesystem::exists(MusicFile(0)));
  rig.playlist.Finish();
}

// A track plays only once the device has opened it; one it cannot open
// moves the playlist on like a played one.
TEST(Playlist, ATrackPlaysOnceItsOpenHasCompleted) {
  MediaRig rig;
  rig.Load(Music(3));
  rig.player.InlineOpens = false;
  rig.playlist.Start();
  EXPECT_TRUE(rig.player.Opening());
  EXPECT_EQ(rig.journal.Count("media.play"), 0);
  rig.player.FinishOpen();
  EXPECT_EQ(rig.journal.Count("media.play"), 1);
  EXPECT_TRUE(rig.player.Notify());
  rig.player.Unplayable = "SSSND.m1";
  // Ends track 0, which starts the open of track 1. The two FinishOpen calls below then settle
  // track 1 and track 2 in turn.
  rig.EndTrack();
  rig.player.FinishOpen();  // track 1 is refused, track 2 opens
  EXPECT_TRUE(rig.player.Opening());
  rig.player.FinishOpen();
  EXPECT_EQ(rig.Played(), (std::vector<int>{0, 2}));
  EXPECT_EQ(rig.journal.Count("media.play"), 2);
  EXPECT_EQ(MediaRig::TempFiles(), std::vector<std::string>{"SSSND.m2"});
}

TEST(Playlist, AListOfBrokenItemsStopsAfterOneRound) {
  for (bool shuffle : {false, true}) {
    // Draws 0, 1, 2 swap each item with itself and leave the deck in order. The queue would serve
    // three deals, so a round too many would show up in the count of opens.
    MediaRig rig({0, 1, 2, 0, 1, 2, 0, 1, 2});
    // Loop is what makes this case dangerous: without a stop after a full round of failures, Start
    // would go round the list forever.
    rig.data.Settings.Loop = true;
    rig.data.Settings.ShuffleMelody = shuffle;
    rig.Load(Music(3));
    rig.player.Unplayable = "SSSND";
    rig.playlist.Start();
    EXPECT_EQ(rig.journal.Count("media.play"), 0) << "shuffle " << shuffle;
    int opens = 0;
    // Counted from the journal, because refused files do not appear in the player's Opened list.
    for (const std::string& e : rig.journal.Entries) opens += e.rfind("media.open", 0) == 0;
    EXPECT_EQ(opens, 3) << "shuffle " << shuffle;
    EXPECT_EQ(MediaRig::TempFiles(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace glimmer::test
