// Music, video and Flash items in the slideshow, on the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "AppFixture.h"
#include "app/Entry.h"
#include "media/StandInFlash.h"
#include "media/SwfMovies.h"
#include "package/FlashProvisioning.h"
#include "package/ItemExtraction.h"
#include "package/PeExports.h"

namespace glimmer::testing {
namespace {

// Pictures 0 and 2 around item 1 (a video, or whatever ext names), and two
// music tracks ".m0", ".m1".
PackageContent MediaPackage(const std::string& ext, std::vector<uint8_t> data) {
  PackageContent c = PicturePackage(3);
  c.Images[1].Entry.Ext = ExtField::Of(ext);
  c.Images[1].Data = std::move(data);
  for (int i = 0; i < 2; ++i) {
    MusicItem m;
    m.Entry.Ext.Set(".m" + std::to_string(i));
    m.Data = SolidBmp(8, 8, Palette(i));  // any bytes: the fake device plays them
    c.Music.push_back(m);
  }
  return c;
}

std::unique_ptr<SaverUnderTest> StartSaver(const PackageContent& c) {
  auto s = std::make_unique<SaverUnderTest>(std::vector<std::string>{"/s"}, WritePackageFile(c));
  s->Window->Create();
  return s;
}

// The next tick of the item timer, its transition run to the end.
bool Tick(SaverUnderTest& s) {
  const bool ran = s.ItemTimer().Fire();
  s.Invoker.PumpUntil([] { return !Trans().TransitionBusy.load(); });
  return ran;
}

std::vector<std::string> MediaFilesLeft() {
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(TempFolder())) {
    const std::string name = e.path().filename();
    if (name.rfind("SSSND", 0) == 0 || name.rfind("SSIMG", 0) == 0) left.push_back(name);
  }
  return left;
}

std::vector<std::string> Opened(const SaverUnderTest& s) {
  std::vector<std::string> names;
  for (const std::string& f : s.S.Media.Opened) names.push_back(std::filesystem::path(f).filename());
  return names;
}

TEST(MediaItems, AVideoPausesTheSlideshowAndTheNextItemFollowsItsEnd) {
  auto s = StartSaver(MediaPackage(".avi", std::vector<uint8_t>(3000, 0x55)));
  EXPECT_EQ(Opened(*s), (std::vector<std::string>{"SSSND.m0"}));
  ASSERT_TRUE(Tick(*s));
  EXPECT_TRUE(s->Window->VideoPlaying());
  EXPECT_EQ(Opened(*s).back(), "SSIMG.avi");
  // No picture is current: F2 makes no wallpaper.
  s->Window->DeactivateScrSaver(KeyMsg(kWmKeyDown, kVkF2));
  EXPECT_TRUE(s->S.SysParams.WallpaperPath.empty());
  EXPECT_TRUE(s->Form.PanelDisplayPanel.Visible());
  EXPECT_FALSE(s->ItemTimer().Enabled());
  EXPECT_FALSE(Tick(*s));  // the slideshow waits for the video

  s->S.Media.Complete(NotifyValue::Successful);
  EXPECT_FALSE(s->Window->VideoPlaying());
  EXPECT_FALSE(s->Form.PanelDisplayPanel.Visible());
  EXPECT_EQ(s->ItemTimer().Interval(), 1u);
  // The interrupted track is not resumed: the playlist moves on.
  EXPECT_EQ(Opened(*s), (std::vector<std::string>{"SSSND.m0", "SSIMG.avi", "SSSND.m1"}));
  ASSERT_TRUE(Tick(*s));
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(2));
}

TEST(MediaItems, AVideoThatFailsToOpenIsSkippedAndTheShowGoesOn) {
  PackageContent c = MediaPackage(".mpg", std::vector<uint8_t>(3000, 0x55));
  c.Images[1].Entry.Duration = 9;
  auto s = StartSaver(c);
  s->S.Media.Unplayable = "SSIMG";
  ASSERT_TRUE(Tick(*s));
  EXPECT_FALSE(s->Window->VideoPlaying());
  EXPECT_TRUE(s->ItemTimer().Enabled());
  EXPECT_EQ(s->ItemTimer().Interval(), 5000u) << "item 0 stays the current one, not the skipped video";
  EXPECT_EQ(Opened(*s), (std::vector<std::string>{"SSSND.m0", "SSSND.m1"}));  // the music goes on
  EXPECT_EQ(MediaFilesLeft(), (std::vector<std::string>{"SSSND.m1"}));
  ASSERT_TRUE(Tick(*s));
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(2));
  s->Form.Close();
  EXPECT_EQ(MediaFilesLeft(), std::vector<std::string>{});
}

// The device opens in the background: a tick that comes while the music
// is opening waits for it, so that a video never takes the player from a
// track that has not started.
TEST(MediaItems, ATickDuringAMusicOpenWaitsForIt) {
  auto s = std::make_unique<SaverUnderTest>(std::vector<std::string>{"/s"},
                                            WritePackageFile(MediaPackage(".avi", std::vector<uint8_t>(3000, 0x55))));
  s->S.Media.InlineOpens = false;
  s->Window->Create();
  ASSERT_TRUE(s->S.Media.Opening());
  ASSERT_TRUE(Tick(*s));
  EXPECT_FALSE(s->Window->VideoPlaying());
  EXPECT_TRUE(s->ItemTimer().Enabled());
  EXPECT_LT(s->ItemTimer().Interval(), 100u);  // it looks again soon
  s->S.Media.FinishOpen();
  ASSERT_TRUE(Tick(*s));
  EXPECT_TRUE(s->Window->VideoPlaying());
  s->S.Media.FinishOpen();
  EXPECT_EQ(Opened(*s), (std::vector<std::string>{"SSSND.m0", "SSIMG.avi"}));
  EXPECT_TRUE(s->Form.PanelDisplayPanel.Visible());
  s->S.Media.Complete(NotifyValue::Successful);
  EXPECT_FALSE(s->Window->VideoPlaying());
  EXPECT_TRUE(s->S.Media.Opening());  // the next track
  s->Form.Close();
  EXPECT_EQ(MediaFilesLeft(), std::vector<std::string>{});
}

TEST(SoundRule, OneHostedCopyPlaysAndSettingsPreviewsNone) {
  const HostedTarget hosted{true, 0x42};
  const struct {
    std::vector<std::string> args;
    HostedTarget target;
    SoundRule rule;
  } cases[] = {
      {{"/s"}, {}, SoundRule::Always},          {{"/p", "66"}, {}, SoundRule::Always},
      {{"-root"}, hosted, SoundRule::WhenHeld}, {{}, hosted, SoundRule::WhenHeld},
      {{"--root"}, hosted, SoundRule::WhenHeld}, {{"-window-id", "0x42"}, hosted, SoundRule::Never},
      {{"--window-id", "66"}, hosted, SoundRule::Never},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideSoundRule(c.args, c.target), c.rule) << ::testing::PrintToString(c.args);
  }
}

// Copies a daemon runs on several monitors: the one holding the session's
// sound plays the music; another is silent (its videos too) until the
// holder has ended, then takes the sound over after its current item. A
// settings preview never plays sound, nor asks for it.
TEST(HostedSound, OnlyTheCopyHoldingTheSessionsSoundPlaysIt) {
  const std::string exe = WritePackageFile(MediaPackage(".avi", std::vector<uint8_t>(3000, 0x55)));
  auto hostedCopy = [&](std::vector<std::string> args, bool free) {
    auto s = std::make_unique<SaverUnderTest>(std::move(args), exe, 640, 400, HostedTarget{true, 0x42});
    s->Form.HostRect = SizeRect(640, 400);
    s->Sound.Free = free;
    s->Window->Create();
    return s;
  };
  {
    auto holder = hostedCopy({"-root"}, true);
    EXPECT_EQ(Opened(*holder), (std::vector<std::string>{"SSSND.m0"}));
    EXPECT_TRUE(holder->S.Media.SoundOutput());
    holder->Form.Close();
  }
  {
    auto silent = hostedCopy({"-root"}, false);
    EXPECT_TRUE(Opened(*silent).empty());
    EXPECT_FALSE(silent->S.Media.SoundOutput());
    ASSERT_TRUE(Tick(*silent));  // the video plays, without sound
    EXPECT_EQ(Opened(*silent), (std::vector<std::string>{"SSIMG.avi"}));
    EXPECT_FALSE(silent->S.Media.SoundOutput());
    silent->Sound.Free = true;  // the holder has ended
    silent->S.Media.Complete(NotifyValue::Successful);
    EXPECT_EQ(Opened(*silent), (std::vector<std::string>{"SSIMG.avi"})) << "no music after a silent video";
    ASSERT_TRUE(Tick(*silent));
    EXPECT_EQ(Opened(*silent), (std::vector<std::string>{"SSIMG.avi", "SSSND.m0"}));
    EXPECT_TRUE(silent->S.Media.SoundOutput());
    silent->Form.Close();
  }
  {
    auto preview = hostedCopy({"-window-id", "0x42"}, true);
    ASSERT_TRUE(Tick(*preview));
    EXPECT_EQ(Opened(*preview), (std::vector<std::string>{"SSIMG.avi"}));
    EXPECT_FALSE(preview->S.Media.SoundOutput());
    EXPECT_EQ(preview->Sound.Asked, 0);
    preview->S.Media.Complete(NotifyValue::Successful);
    ASSERT_TRUE(Tick(*preview));
    EXPECT_EQ(Opened(*preview), (std::vector<std::string>{"SSIMG.avi"}));
    preview->Form.Close();
  }
  EXPECT_EQ(MediaFilesLeft(), std::vector<std::string>{});
}

// With "Start image painting on Desktop" on and a movie as the first item,
// the movie plays over the desktop and the start goes on as without the
// desktop start: the next item follows the movie, not the movie again.
TEST(MediaItems, AMovieFirstOverTheDesktopIsFollowedByTheNextItem) {
  PackageContent c = MediaPackage(".avi", std::vector<uint8_t>(3000, 0x55));
  std::swap(c.Images[0], c.Images[1]);  // the video first, then pictures 0 and 2
  c.Trailer.DesktopStart = 1;
  auto s = StartSaver(c);
  ASSERT_TRUE(s->Window->VideoPlaying());
  EXPECT_FALSE(s->Window->Settings().DesktopStart);
  s->S.Media.Complete(NotifyValue::Successful);
  ASSERT_TRUE(Tick(*s));
  EXPECT_FALSE(s->Window->VideoPlaying());
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(0));
  EXPECT_EQ(std::count(s->S.Media.Opened.begin(), s->S.Media.Opened.end(), s->S.Media.Opened[1]), 1)
      << "the movie did not play twice";
  s->Form.Close();
  EXPECT_EQ(MediaFilesLeft(), std::vector<std::string>{});
}

TEST(MediaItems, MuteKeepsTheMusicOffAroundVideos) {
  PackageContent c = MediaPackage(".wmv", std::vector<uint8_t>(3000, 0x55));
  c.Trailer.Mute = 1;
  auto s = StartSaver(c);
  ASSERT_TRUE(Tick(*s));
  s->S.Media.Complete(NotifyValue::Successful);
  EXPECT_EQ(Opened(*s), (std::vector<std::string>{"SSIMG.wmv"}));
  EXPECT_TRUE(s->ItemTimer().Enabled());
}

TEST(MediaItems, AFlashItemEndsWhenItsMovieStops) {
  PackageContent c = MediaPackage(".swf", test::SwfFile("FWS", test::SwfBodyBytes(11000, 8000, 0x0C00, 24)));
  c.FlashControl = std::vector<uint8_t>(64, 1);
  c.Images[1].Entry.Duration = -1;
  auto s = StartSaver(c);
  FakeTimer& flashTimer = *s->S.Timers.Created.at(1);
  ASSERT_TRUE(Tick(*s));
  EXPECT_TRUE(s->Window->FlashPlaying());  // item 1, the only Flash item
  EXPECT_EQ(s->ItemTimer().Interval(), 86400000u);  // a day, or until the movie stops
  EXPECT_TRUE(flashTimer.Fire());
  EXPECT_EQ(s->ItemTimer().Interval(), 86400000u);
  s->S.Flash.Last->Stop();
  EXPECT_TRUE(flashTimer.Fire());
  EXPECT_EQ(s->ItemTimer().Interval(), 1u);
  ASSERT_TRUE(Tick(*s));
  EXPECT_FALSE(s->Window->FlashPlaying());
  EXPECT_FALSE(flashTimer.Enabled());
  EXPECT_EQ(s->S.Flash.Last->Movie(), "none");
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(2));
}

// An error that escapes an item (here a Flash control that will not stop)
// is caught at the tick: that item is skipped and the show goes on.
TEST(TimerTick, AnErrorInTheTickSkipsTheItemAndTheShowGoesOn) {
  PackageContent c = MediaPackage(".swf", test::SwfFile("FWS", test::SwfBodyBytes(11000, 8000, 0x0C00, 24)));
  c.FlashControl = std::vector<uint8_t>(64, 1);
  c.Images[1].Entry.Duration = -1;
  auto s = StartSaver(c);
  ASSERT_TRUE(Tick(*s));
  ASSERT_TRUE(s->Window->FlashPlaying());
  s->S.Flash.Last->StopFailure = "the movie does not stop";
  EXPECT_NO_THROW(s->ItemTimer().Fire());
  EXPECT_TRUE(s->ItemTimer().Enabled());
  s->S.Flash.Last->StopFailure.clear();
  s->S.Flash.Last->Stop();
  ASSERT_TRUE(Tick(*s));  // item 2 was skipped; the order moved on
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(0));
}

TEST(MediaItems, FlashItemsAreSkippedWithoutTheControlInThePackage) {
  auto s = StartSaver(MediaPackage(".swf", test::SwfFile("FWS", test::SwfBodyBytes(11000, 8000, 0x0C00, 24))));
  ASSERT_TRUE(Tick(*s));
  EXPECT_FALSE(s->Window->FlashPlaying());
  EXPECT_EQ(s->S.Flash.Creations, 0);
  EXPECT_TRUE(s->ItemTimer().Enabled());
  ASSERT_TRUE(Tick(*s));
  EXPECT_EQ(s->Form.Image32().Screen().At(400, 300), Palette(2));
}

TEST(MediaItems, NoMediaFileIsLeftWhenTheSaverEndsDuringAVideo) {
  auto s = StartSaver(MediaPackage(".avi", std::vector<uint8_t>(3000, 0x55)));
  ASSERT_TRUE(Tick(*s));
  ASSERT_TRUE(s->Window->VideoPlaying());
  s->Window->FinishScreenSaver(true);
  EXPECT_TRUE(s->Form.Closes > 0);
  EXPECT_FALSE(s->S.Media.IsOpen());
  EXPECT_EQ(MediaFilesLeft(), std::vector<std::string>{});
}

// The program's start-up with the stand-in control on a machine where it is
// not registered: the control comes from the package and the window is
// created again, or the Flash message ends the saver.
TEST(FlashProvisioning, StartUpInstallsTheControlFromThePackageAndRetries) {
  struct Case {
    std::vector<uint8_t> control;
    bool windowUp;
  } cases[] = {{BuildPeLibrary({"DllRegisterServer"}), true}, {BuildPeLibrary({"DllGetClassObject"}), false},
               {std::vector<uint8_t>(80, 7), false}};
  for (const Case& c : cases) {
    FakeServices S;
    FakeForm form(S.Journal);
    PumpInvoker invoker;
    FakeHostCanvas canvas;
    StandInFlashControlFactory standIn(S.Registry, canvas, S.Clk);
    const Platform platform{S.Registry,  S.Cur,      S.Sh,    S.SysParams, S.Keys,   S.Screens, S.Desktop,
                            S.Passwords, S.Messages, S.Media, standIn,     S.Timers, S.Clk,     S.Rng};
    PackageContent p = PicturePackage(2);
    p.FlashControl = c.control;
    const std::string exe = WritePackageFile(p);
    const std::string system = std::filesystem::path(exe).parent_path() / "system";
    std::filesystem::create_directories(system);
    FakeProcessRunner runner;
    runner.Handler = [&](const std::vector<std::string>& argv) {
      return RegisterControlFile(S.Registry, argv.back()) == RegisterResult::Registered ? 0u : 3u;
    };
    const FlashInstallEnv env{runner, S.Messages, kDefaultTitle, system, "glimmerbox"};
    std::unique_ptr<TSSWindow> window;
    bool terminated = false;
    StartUpSteps steps;
    steps.SetApplicationTitle = [](const std::string&) {};
    steps.CreateMainWindow = [&] {
      SaverContext context;
      context.ExePath = exe;
      context.Arguments = {"/s"};
      context.Invoker = &invoker;
      window = std::make_unique<TSSWindow>(form, platform, context);
      form.Window = window.get();
      window->Create();
    };
    steps.DiscardMainWindow = [&] {
      form.Window = nullptr;
      window.reset();
    };
    steps.InstallFlashControl = [&] { InstallFlashControl("", exe, true, env); };
    steps.ShowMessage = [&](const std::string& text, const std::string& caption, unsigned flags) {
      S.Messages.Show(text, caption, flags);
    };
    steps.Terminate = [&] { terminated = true; };
    steps.CreateAboutWindow = [] {};
    steps.RunMessageLoop = [] { return 0; };
    RunStartUp(steps);
    EXPECT_EQ(terminated, !c.windowUp);
    EXPECT_EQ(FlashClassRegistered(S.Registry), c.windowUp);
    if (c.windowUp) {
      EXPECT_TRUE(S.Messages.Boxes.empty());
      EXPECT_EQ(form.Image32().Screen().At(400, 300), Palette(0));  // the saver runs
      EXPECT_NE(window->Flash().Control(), nullptr);
    } else {
      ASSERT_EQ(S.Messages.Boxes.size(), 1u);
      EXPECT_EQ(S.Messages.Boxes[0].Text, "Unable to find Macromedia Shockwave Flash.");
      EXPECT_EQ(S.Messages.Boxes[0].Flags, kMbIconWarning);
    }
    form.Window = nullptr;
    window.reset();
  }
}

}  // namespace
}  // namespace glimmer::testing
