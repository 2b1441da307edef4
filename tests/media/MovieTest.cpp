// Video and Flash items in the movie panel, the stand-in Flash control and
// its provisioning.
#include <gtest/gtest.h>

#include "MediaRig.h"
#include "SwfMovies.h"
#include "media/StandInFlash.h"
#include "package/FlashProvisioning.h"
#include "package/PeExports.h"
#include "platform/MemoryRegistryStore.h"
#include "slides/Fitting.h"

namespace glimmer::test {
namespace {

// Writes 500 bytes of pattern data, not a real video: the fake player accepts a file unless its
// Unplayable text matches. The fixed name SSIMG is what the tests below give as that text to have
// the video refused.
std::string VideoFile() {
  const std::string path = TempFolder() + "SSIMG.avi";
  WriteBytes(path, Pattern(500));
  return path;
}

// The rig loads an empty package, so no music follows the video and its end can be checked by
// itself. The item timer is switched on first, so that finding it off afterwards is the work of
// PlayVideo.
TEST(MoviePanel, AVideoPausesTheSlideshowUntilItEnds) {
  MediaRig rig;
  rig.Load({});
  rig.itemTimer->SetEnabled(true);
  const std::string video = VideoFile();
  rig.movies.PlayVideo(video, kFitNone, 800, 600);
  EXPECT_TRUE(rig.movies.VideoPlaying());
  EXPECT_FALSE(rig.itemTimer->Enabled());
  EXPECT_TRUE(rig.panel.Visible());
  EXPECT_EQ(rig.player.Display(), rig.panel.NativeHost());
  const Rect bounds = rig.panel.Bounds();  // the natural 320 x 240 in the middle
  // For a 320 x 240 video in 800 x 600, Left is 240 and Top 180, so the centre is at 240 + 160 =
  // 400 and 180 + 120 = 300.
  EXPECT_EQ(bounds.Left + bounds.Width() / 2, 400);
  EXPECT_EQ(bounds.Top + bounds.Height() / 2, 300);
  // The journal entry holds the size without the position, so the video has to fill the panel
  // wherever the panel was placed.
  EXPECT_GE(rig.journal.IndexOf("media.rect " + std::to_string(bounds.Width()) + "x" + std::to_string(bounds.Height())), 0);

  // The completion reaches the panel through playlist.MPlayNotify, the handler that the rig sets
  // on the player for music and videos alike.
  rig.EndTrack();
  EXPECT_FALSE(rig.movies.VideoPlaying());
  EXPECT_FALSE(rig.panel.Visible());
  EXPECT_EQ(rig.player.Display(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(video));
  EXPECT_TRUE(rig.itemTimer->Enabled());  // the next item follows after 1 ms
  EXPECT_EQ(rig.itemTimer->Interval(), 1u);
}

// The device reports the open later (or, for the fake's shortcut, at once):
// meanwhile the slideshow waits and nothing is shown; a refused file ends
// the item like a finished video.
TEST(MoviePanel, AVideoPlaysOnceOpenAndOneThatCannotBeOpenedEndsAtOnce) {
  for (bool inlineOpen : {true, false}) {
    for (bool playable : {true, false}) {
      SCOPED_TRACE(std::string(inlineOpen ? "inline" : "deferred") + (playable ? ", playable" : ", unplayable"));
      MediaRig rig;
      rig.Load({});
      // Set before PlayVideo, because with inline opens the whole open, refused or not, is over by
      // the time that call returns.
      rig.player.InlineOpens = inlineOpen;
      rig.itemTimer->SetEnabled(true);
      if (!playable) rig.player.Unplayable = "SSIMG";
      const std::string video = VideoFile();
      rig.movies.PlayVideo(video, kFitResize, 800, 600);
      // Only a deferred open leaves a state between request and result to look at: the video
      // already counts as playing and the timer is off, but the panel is hidden and nothing has
      // been played.
      if (!inlineOpen) {
        EXPECT_TRUE(rig.movies.VideoPlaying());
        EXPECT_TRUE(rig.player.Opening());
        EXPECT_FALSE(rig.itemTimer->Enabled());
        EXPECT_FALSE(rig.panel.Visible());
        EXPECT_EQ(rig.journal.Count("media.play"), 0);
        rig.player.FinishOpen();
      }
      // Both ways of opening must end in the same state. A playable video holds the panel and its
      // file and keeps the timer off; a refused one has given back all three.
      EXPECT_EQ(rig.movies.VideoPlaying(), playable);
      EXPECT_EQ(rig.panel.Visible(), playable);
      EXPECT_EQ(rig.journal.Count("media.play"), playable ? 1 : 0);
      EXPECT_EQ(rig.itemTimer->Enabled(), !playable);
      EXPECT_EQ(std::filesystem::exists(video), playable);
      if (!playable) {
        EXPECT_EQ(rig.itemTimer->Interval(), 1u);
      }
    }
  }
}

// A video that fails to open once the music was closed for it: the
// playlist goes on with its next track.
TEST(MoviePanel, TheMusicMovesOnAfterAVideoThatCannotBeOpened) {
  // Music and video share one player, so each FinishOpen settles a different file: first track 0,
  // then the refused video, then track 1, which the playlist asks for when the video fails.
  MediaRig rig;
  PackageContent c;
  c.Music = {Track(0), Track(1)};
  rig.Load(c);
  rig.player.InlineOpens = false;
  rig.playlist.Start();
  rig.player.FinishOpen();
  // Set once track 0 is open. The text matches the video's name but not the SSSND names of the
  // tracks, so track 1 can still open.
  rig.player.Unplayable = "SSIMG";
  rig.movies.PlayVideo(VideoFile(), kFitResize, 800, 600);
  rig.player.FinishOpen();
  EXPECT_TRUE(rig.player.Opening());
  rig.player.FinishOpen();
  // No -1 stands between the tracks, since a refused file is not entered in the player's Opened
  // list.
  EXPECT_EQ(rig.Played(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(rig.player.Notify());
  // Track 0 was deleted when the video took the player, and the video when its open failed, which
  // leaves the file now playing.
  EXPECT_EQ(MediaRig::TempFiles(), std::vector<std::string>{"SSSND.m1"});
}

// Stretch gives the video the whole 800 x 600 area. The test never switches the timer on itself,
// so finding it on shows that a failure releases the slideshow as a normal end does.
TEST(MoviePanel, APlaybackErrorEndsTheVideoLikeItsEnd) {
  MediaRig rig;
  rig.Load({});
  rig.movies.PlayVideo(VideoFile(), kFitStretch, 800, 600);
  EXPECT_EQ(rig.panel.Bounds(), (Rect{0, 0, 800, 600}));
  rig.player.Complete(NotifyValue::Failure);
  EXPECT_FALSE(rig.movies.VideoPlaying());
  EXPECT_TRUE(rig.itemTimer->Enabled());
  EXPECT_EQ(MediaRig::TempFiles(), std::vector<std::string>{});
}

// A duration of -2 turns the end watch off, while other negative values keep it on; both become
// 86400, the seconds of a day. Zero and positive durations stay as they are, so 12 gives 12.
TEST(FlashHost, DurationRules) {
  struct Case {
    int32_t duration;
    bool watched;
    int32_t after;
  } cases[] = {{-2, false, 86400}, {-1, true, 86400}, {-7, true, 86400}, {0, true, 0}, {12, true, 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(FlashEndWatched(c.duration), c.watched) << c.duration;
    EXPECT_EQ(FlashDurationAfterStart(c.duration), c.after) << c.duration;
  }
}

// Gives each test a readable movie in the temporary folder: 11000 x 8000 twips at 20 to the pixel
// is 550 x 400, with 24 frames at 12 per second.
class FlashHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Load({});
    movie = TempFolder() + "SSIMG.swf";
    WriteBytes(movie, SwfFile("FWS", SwfBodyBytes(11000, 8000, 0x0C00, 24)));
  }
  void TearDown() override {
    // The rig's destructor finishes the movie panel and the playlist but not the Flash host, so it
    // is closed here. Removing the file afterwards covers tests that never got as far as showing
    // it; a file already gone is no error.
    rig.flash.CloseAndStopFlash();
    std::filesystem::remove(movie);
  }
  MediaRig rig;
  std::string movie;
};

// PlayFlash relies on an earlier CreateControl and does not make up for a missing one: it throws
// and leaves the host not playing.
TEST_F(FlashHostTest, ItemsNeedTheControlFromTheStart) {
  int32_t duration = 0;
  EXPECT_THROW(rig.flash.PlayFlash(movie, kFitResize, 800, 600, duration), std::runtime_error);
  EXPECT_FALSE(rig.flash.FlashPlaying());
}

TEST_F(FlashHostTest, AMovieFillsThePanelPlacedByItsFrameSize) {
  rig.flash.CreateControl();
  int32_t duration = 0;
  rig.flash.PlayFlash(movie, kFitNone, 800, 600, duration);
  EXPECT_TRUE(rig.flash.FlashPlaying());
  EXPECT_TRUE(rig.flashTimer->Enabled());
  EXPECT_TRUE(rig.panel.Visible());
  const Rect bounds = rig.panel.Bounds();
  // The expected rectangle is worked out again with the same random source. The rig queues no
  // draws, so that source returns 0 each time and both results agree even if the placement asks
  // for a number.
  EXPECT_EQ(bounds, MoviePanelRect(kFitNone, SizeRect(550, 400), 800, 600, rig.rng));
  FakeFlashControl& control = *rig.flashFactory.Last;
  // The control takes the panel's size but not its offset, because it sits inside the panel.
  EXPECT_EQ(control.Bounds(), SizeRect(bounds.Width(), bounds.Height()));
  EXPECT_EQ(control.Movie(), movie);
  EXPECT_TRUE(control.Visible());
  EXPECT_FALSE(rig.flash.MovieStopped());
  control.Stop();  // the movie has played to its end
  EXPECT_TRUE(rig.flash.MovieStopped());

  // The reference to the control is read again after this call, so the control has to outlive the
  // close, hidden and with "none" as its movie.
  rig.flash.CloseAndStopFlash();
  EXPECT_FALSE(rig.flash.FlashPlaying());
  EXPECT_FALSE(rig.flashTimer->Enabled());
  EXPECT_FALSE(rig.panel.Visible());
  EXPECT_FALSE(control.Visible());
  EXPECT_EQ(control.Movie(), "none");
  EXPECT_FALSE(std::filesystem::exists(movie));
  // Without a movie the answer is false, although the control was stopped above; a closed item
  // must not look like one that has just ended.
  EXPECT_FALSE(rig.flash.MovieStopped());
}

// PlayFlash takes the duration by reference and replaces kNoEndWatch with the day value. The
// second showing therefore gets an ordinary positive duration, and its end is watched.
TEST_F(FlashHostTest, OnlyTheFirstShowingOfAMinusTwoItemGoesUnwatched) {
  rig.flash.CreateControl();
  int32_t duration = kNoEndWatch;
  rig.flash.PlayFlash(movie, kFitResize, 800, 600, duration);
  EXPECT_FALSE(rig.flashTimer->Enabled());
  EXPECT_EQ(duration, kFlashDayDuration);
  rig.flash.CloseAndStopFlash();
  // Closing deleted the movie file, so it has to be written again before the second showing.
  WriteBytes(movie, SwfFile("FWS", SwfBodyBytes(11000, 8000, 0x0C00, 24)));
  rig.flash.PlayFlash(movie, kFitResize, 800, 600, duration);
  EXPECT_TRUE(rig.flashTimer->Enabled());
  // One creation comes from CreateControl and one from each of the two PlayFlash calls: 1 + 2 = 3.
  EXPECT_EQ(rig.flashFactory.Creations, 3);  // a new control for each item
}

TEST_F(FlashHostTest, AnUnreadableMovieIsNotShown) {
  rig.flash.CreateControl();
  // Overwrites the fixture's movie with the bare three-byte signature, too short to hold a header.
  // The file is removed even though PlayFlash throws.
  WriteBytes(movie, Bytes("FWS"));
  int32_t duration = 0;
  EXPECT_THROW(rig.flash.PlayFlash(movie, kFitResize, 800, 600, duration), SwfError);
  EXPECT_FALSE(rig.flash.FlashPlaying());
  EXPECT_FALSE(std::filesystem::exists(movie));
  EXPECT_FALSE(rig.flashTimer->Enabled());
}

class StandInFlashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movie = dir.File("intro.swf");
    WriteBytes(movie, SwfFile("CWS", SwfBodyBytes(11000, 8000, 0x0C00, 24)));  // 2 s at 12 fps
    system = dir.Path() / "system";
    std::filesystem::create_directories(system);
  }
  // The factory creates a control only when the class key is registered. The path written here
  // names a file the test never makes, so the registration alone is enough.
  std::unique_ptr<FlashControl> Registered() {
    registry.WriteString(kFlashClassKey, "", "/somewhere/SWFLASH.OCX");
    return factory.CreateFlashControl(&host);
  }
  ScratchDir dir;
  std::string movie;
  std::filesystem::path system;
  MemoryRegistryStore registry;
  FakeHostCanvas canvas;
  VirtualClock clock{1000};
  // Declared after the registry, canvas and clock, since members are constructed in the order of
  // their declaration and the factory is built from these three.
  StandInFlashControlFactory factory{registry, canvas, clock};
  int host = 0;
};

TEST_F(StandInFlashTest, PlaysForFrameCountOverFrameRateSeconds) {
  auto control = Registered();
  control->SetMovie(movie);
  EXPECT_FALSE(control->IsPlaying());
  control->Play();
  // 24 frames at 12 per second last 2000 ms: the movie still plays at 1999 and has ended at
  // exactly 2000.
  clock.Advance(1999);
  EXPECT_TRUE(control->IsPlaying());
  clock.Advance(1);
  EXPECT_FALSE(control->IsPlaying());
  control->Play();
  control->SetPlaying(false);
  EXPECT_FALSE(control->IsPlaying());
  // A rate of 0 never ends by itself; "none" unloads.
  WriteBytes(movie, SwfFile("FWS", SwfBodyBytes(11000, 8000, 0, 24)));
  // The path is the same but the file was rewritten, so the movie is set again to bring in the
  // header with rate 0.
  control->SetMovie(movie);
  control->Play();
  clock.Advance(86400000);
  EXPECT_TRUE(control->IsPlaying());
  control->SetMovie("none");
  control->Play();
  EXPECT_FALSE(control->IsPlaying());
  EXPECT_EQ(control->Movie(), "none");
}

TEST_F(StandInFlashTest, ShowsTheMovieFrameAreaWhileVisible) {
  auto control = Registered();
  control->SetMovie(movie);
  control->SetVisible(true);
  // Half the movie's 550 x 400 in each direction. The bounds arrive after the control became
  // visible, so the picture has to be drawn at the new size.
  control->SetBounds(Rect{0, 0, 275, 200});
  EXPECT_EQ(canvas.Host, &host);
  EXPECT_EQ(canvas.Bounds, (Rect{0, 0, 275, 200}));
  ASSERT_EQ(canvas.Picture.Width(), 275);
  ASSERT_EQ(canvas.Picture.Height(), 200);
  EXPECT_EQ(canvas.Picture, DrawFlashStandIn(275, 200, "intro.swf", 550, 400));
  const Bitmap32 blank = DrawFlashStandIn(275, 200, "", 0, 0);
  EXPECT_NE(canvas.Picture, blank);  // the name and size are written on it
  control->SetVisible(false);
  EXPECT_TRUE(canvas.Picture.Empty());
}

TEST_F(StandInFlashTest, ProvisioningMakesTheSecondCreationSucceed) {
  EXPECT_THROW(factory.CreateFlashControl(&host), OleSysError);
  PackageContent content;
  // DllRegisterServer is the export that registration depends on; the second half of the test
  // leaves it out.
  content.FlashControl = BuildPeLibrary({"DllCanUnloadNow", "DllRegisterServer"});
  const std::string saver = dir.File("saver.scr");
  WriteSaverFile(saver, content);
  FakeJournal journal;
  FakeMessageBox messages(journal);
  FakeProcessRunner runner;
  // The registration command does what the glimmerbox tool does.
  runner.Handler = [this](const std::vector<std::string>& argv) {
    // Runs the registration in this process, on the file named by the last argument. Exit code 0
    // reports success and 3 a failure, and InstallFlashControl passes that on as true or false.
    return RegisterControlFile(registry, argv.back()) == RegisterResult::Registered ? 0u : 3u;
  };
  const FlashInstallEnv env{runner, messages, "Screen Saver", system.string(), "glimmerbox"};
  EXPECT_TRUE(InstallFlashControl("", saver, true, env));
  EXPECT_NO_THROW(factory.CreateFlashControl(&host));
  // The registered path shows that the control was extracted from the saver file into the system
  // folder before it was registered.
  EXPECT_EQ(registry.ReadString(kFlashClassKey, ""), (system / "SWFLASH.OCX").string());

  // A control file without the registration entry leaves the class unknown.
  MemoryRegistryStore fresh;
  StandInFlashControlFactory freshFactory(fresh, canvas, clock);
  content.FlashControl = BuildPeLibrary({"DllCanUnloadNow"});
  WriteSaverFile(saver, content);
  EXPECT_FALSE(InstallFlashControl("", saver, true, env));
  EXPECT_THROW(freshFactory.CreateFlashControl(&host), OleSysError);
}

}  // namespace
}  // namespace glimmer::test
