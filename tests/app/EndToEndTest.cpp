// The real player under a virtual X server (Xvfb), started by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "AppFixture.h"
#include "media/EncodedMedia.h"
#include "media/MediaFiles.h"
#include "media/SwfMovies.h"
#include "package/FlashProvisioning.h"
#include "package/PeExports.h"
#include "platform/SqliteRegistryStore.h"

#ifdef GLIMMER_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

extern char** environ;
#include "PlayerOnXvfb.h"

namespace glimmer::testing {
namespace {

namespace fs = std::filesystem;
using Clock = SteadyClock;

// The installed player has no test hooks: an environment variable cannot
// hide its message boxes or keep it from opening addresses. Only the tests'
// copy knows the variables.
TEST(ShippedPlayer, KnowsNoRecorderVariables) {
  const std::string shipped = Slurp(GLIMMER_PLAYER_PATH);
  const std::string recording = Slurp(GLIMMER_RECORDING_PLAYER_PATH);
  ASSERT_FALSE(shipped.empty());
  for (const char* variable : {"GLIMMER_SHELL_LOG", "GLIMMER_MESSAGEBOX_LOG", "GLIMMER_MEDIA_LOG"}) {
    EXPECT_EQ(shipped.find(variable), std::string::npos) << variable;
    EXPECT_NE(recording.find(variable), std::string::npos) << variable;
  }
}

// Pictures of 1280 x 720 fill the screen exactly.
PackageContent ScreenSizedPackage() {
  PackageContent c = PicturePackage(0);
  c.Trailer.Seconds = 1;
  c.ExtraData[kExitlinkText] = "https://example.com/bye";
  for (int i = 0; i < 3; ++i) {
    ImageItem item;
    item.Entry.Ext = ExtField::Of(".png");
    Bitmap32 b(1280, 720);
    b.Clear(Palette(i));
    item.Data = EncodePng(b);
    c.Images.push_back(item);
  }
  return c;
}

// The player on Qt's offscreen platform with two screens, ended by SIGTERM
// at random moments: in the middle of fades on either screen, between them,
// during the start. Every run ends cleanly; the sanitizer build checks that
// no freed window is drawn into.
TEST(PlayerOnTwoScreens, EndsCleanlyWhenStoppedAtAnyMoment) {
  const fs::path dir = fs::temp_directory_path() / ("glimmer-two-screens-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "tmp");
  {
    std::ofstream screens(dir / "screens.json");
    screens << R"({"screens": [{"name": "left", "x": 0, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96},)"
            << R"( {"name": "right", "x": 1280, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96}]})";
  }
  PackageContent c = ScreenSizedPackage();
  c.Trailer.EffectSpeed = 6;  // fades of about a second
  c.Trailer.Seconds = 1;
  const std::string saver = (dir / "test.scr").string();
  WriteSaver(GLIMMER_RECORDING_PLAYER_PATH, saver, WritePackage(c));
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::vector<std::string> env = {
      "QT_QPA_PLATFORM=offscreen:configfile=" + (dir / "screens.json").string(),
      "XDG_CONFIG_HOME=" + (dir / "config").string(),
      "XDG_DATA_HOME=" + (dir / "data").string(),
      "XDG_RUNTIME_DIR=" + dir.string(),
      "TMPDIR=" + (dir / "tmp").string(),
      "GLIMMER_SHELL_LOG=" + (dir / "shell.log").string(),
      "GLIMMER_MESSAGEBOX_LOG=" + (dir / "messages.log").string(),
      // Leaks of the system's libraries at exit are not this test's concern.
      std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "detect_leaks=0"};
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> moment(0, 3000);
  auto tempFolders = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir / "tmp"))
      if (entry.path().filename().string().rfind("glimmerbox-", 0) == 0) ++n;
    return n;
  };
  for (int run = 0; run < 16; ++run) {
    const int ms = moment(rng);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(run) + ", SIGTERM after " +
                 std::to_string(ms) + " ms");
    const std::string errors = (dir / ("stderr-" + std::to_string(run))).string();
    Child player({saver, "/s"}, env, errors);
    // Up once it has extracted its first item (the signals are watched by then).
    const auto end = Clock::now() + Patient(std::chrono::seconds(20));
    while (tempFolders() == 0 && player.Running() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ASSERT_TRUE(player.Running()) << Slurp(errors);
    ASSERT_EQ(kill(player.Pid(), SIGTERM), 0);
    ASSERT_TRUE(player.WaitExit(std::chrono::seconds(20))) << "the saver did not end on SIGTERM";
    EXPECT_EQ(player.ExitCode(), 0) << Slurp(errors);
    const std::string said = Slurp(errors);
    EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
    EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
    EXPECT_EQ(tempFolders(), 0);
  }
  EXPECT_EQ(Slurp((dir / "messages.log").string()), "");
  EXPECT_EQ(Slurp((dir / "shell.log").string()), "") << "a saver ended by a signal opens no exit link";
  fs::remove_all(dir);
}

#ifdef GLIMMER_HAVE_X11

TEST_F(PlayerOnXvfb, SaverShowsPicturesThroughEffectsAndEndsOnAKey) {
  const std::string saver = MakeSaver(ScreenSizedPackage());
  Child player({saver, "/s"}, Env());
  // The first picture full screen, at once.
  ASSERT_TRUE(WaitForScreen([](const Bitmap32& s) { return s.At(2, 2) == Palette(0) && s.At(1277, 717) == Palette(0) && s.At(640, 360) == Palette(0); },
                            std::chrono::seconds(15)))
      << "the first picture did not fill the screen";
  // A later picture arrives, and on the way a frame that is neither (the fade).
  bool sawBlend = false;
  ASSERT_TRUE(WaitForScreen(
      [&](const Bitmap32& s) {
        const Pixel p = s.At(640, 360);
        if (p != Palette(0) && p != Palette(1)) sawBlend = true;
        return p == Palette(1);
      },
      std::chrono::seconds(15)))
      << "no second picture";
  EXPECT_TRUE(sawBlend) << "the second picture did not arrive through an effect";
  ASSERT_TRUE(player.Running());
  Child key({"xdotool", "key", "space"}, Env());
  ASSERT_TRUE(key.WaitExit(std::chrono::seconds(10)));
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(10))) << "the saver did not end on a key press";
  EXPECT_EQ(player.ExitCode(), 0);
  EXPECT_EQ(Slurp((dir_ / "shell.log").string()), "https://example.com/bye\n");
  EXPECT_EQ(Slurp((dir_ / "messages.log").string()), "");
}

// The screen-saver daemon ends a saver with SIGTERM, often in the middle of
// an effect: the player closes as on input, but opens no exit link, and
// leaves no temporary files.
TEST_F(PlayerOnXvfb, SaverEndsCleanlyOnSigterm) {
  const std::string saver = MakeSaver(ScreenSizedPackage());
  const fs::path tmp = dir_ / "tmp";
  fs::create_directories(tmp);
  std::vector<std::string> env = Env();
  env.push_back("TMPDIR=" + tmp.string());
  Child player({saver, "/s"}, env);
  ASSERT_TRUE(WaitForScreen([](const Bitmap32& s) { return s.At(640, 360) == Palette(0); }, std::chrono::seconds(15)))
      << "the first picture did not appear";
  ASSERT_EQ(PlayerTempFolders(tmp), 1) << "the player made no temporary folder";
  ASSERT_TRUE(WaitForScreen(
      [](const Bitmap32& s) {
        const Pixel p = s.At(640, 360);
        return p != Palette(0);
      },
      std::chrono::seconds(15)))
      << "no effect started";
  ASSERT_EQ(kill(player.Pid(), SIGTERM), 0);
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(10))) << "the saver did not end on SIGTERM";
  EXPECT_EQ(player.ExitCode(), 0);
  EXPECT_EQ(PlayerTempFolders(tmp), 0) << "the temporary folder was left behind";
  EXPECT_EQ(Slurp((dir_ / "shell.log").string()), "");
}

// A screen whose frames are large enough to share with the X server: the
// picture reaches the window from the frame's own memory, Qt paints nothing
// there, and a window covering the saver and gone again leaves the picture
// back in full (the expose is answered from the frame, not from what Qt last
// painted).
class PlayerOnSharedFrames : public PlayerOnXvfb {
 protected:
  std::unique_ptr<VirtualDisplay> MakeDisplay() override { return std::make_unique<VirtualDisplay>(1920, 1080); }
};

TEST_F(PlayerOnSharedFrames, AnExposeShowsThePictureAgain) {
  PackageContent c = PicturePackage(0);
  c.Trailer.Seconds = 600;  // the first picture stays
  ImageItem item;
  item.Entry.Ext = ExtField::Of(".png");
  Bitmap32 b(1920, 1080);
  b.Clear(Palette(2));
  b.FillRect(Rect{0, 0, 960, 540}, Palette(3));
  item.Data = EncodePng(b);
  c.Images.push_back(item);
  const std::string saver = MakeSaver(c);
  Child player({saver, "/s"}, Env());
  auto pictureShown = [](const Bitmap32& s) {
    return s.At(1, 1) == Palette(3) && s.At(959, 539) == Palette(3) && s.At(960, 540) == Palette(2) &&
           s.At(1919, 1079) == Palette(2) && s.At(1919, 0) == Palette(2);
  };
  ASSERT_TRUE(WaitForScreen(pictureShown, std::chrono::seconds(15), 0, 1920, 1080)) << "the picture did not fill the screen";
  Display* dpy = display_->Dpy();
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = 0xFFFFFF;
  const Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1920, 1080, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(dpy, cover);
  XFlush(dpy);
  ASSERT_TRUE(WaitForScreen([](const Bitmap32& s) { return s.At(100, 100) == 0xFFFFFFFFu && s.At(1800, 1000) == 0xFFFFFFFFu; },
                            std::chrono::seconds(15), 0, 1920, 1080))
      << "the covering window did not show";
  XDestroyWindow(dpy, cover);
  XFlush(dpy);
  EXPECT_TRUE(WaitForScreen(pictureShown, std::chrono::seconds(15), 0, 1920, 1080))
      << "the picture did not come back after the expose";
  ASSERT_TRUE(player.Running());
  ASSERT_EQ(kill(player.Pid(), SIGTERM), 0);
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(10)));
  EXPECT_EQ(player.ExitCode(), 0);
}

// The preview fills its host window and follows its size.
TEST_F(PlayerOnXvfb, PreviewDrawsIntoTheForeignWindowAtItsSize) {
  PackageContent c = ScreenSizedPackage();
  Bitmap32 preview(40, 30);
  preview.Clear(0xFF123456u);
  c.Preview = EncodeBmp(preview, 24);
  const std::string saver = MakeSaver(c);
  Display* dpy = display_->Dpy();
  Window host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 100, 100, 300, 200, 0, 0, 0xFFFFFF);
  XMapWindow(dpy, host);
  XSync(dpy, False);
  Child player({saver, "/p", std::to_string(host)}, Env());
  auto covers = [](int w, int h) {
    return [w, h](const Bitmap32& s) {
      return s.At(2, 2) == 0xFF123456u && s.At(w - 1, h - 1) == 0xFF123456u && s.At(w / 2, h / 2) == 0xFF123456u;
    };
  };
  ASSERT_TRUE(WaitForScreen(covers(300, 200), std::chrono::seconds(15), host, 300, 200))
      << "the preview picture did not fill the 300 x 200 host window";
  XResizeWindow(dpy, host, 420, 260);
  XSync(dpy, False);
  EXPECT_TRUE(WaitForScreen(covers(420, 260), std::chrono::seconds(10), host, 420, 260))
      << "the preview did not follow its host to 420 x 260";
  XDestroyWindow(dpy, host);
  XSync(dpy, False);
  EXPECT_TRUE(player.WaitExit(std::chrono::seconds(10))) << "the preview did not end with its host window";
  EXPECT_EQ(player.ExitCode(), 0);
}

TEST_F(PlayerOnXvfb, AFileWithoutAPackageShowsOneMessageAndEndsWithAFailure) {
  Child player({GLIMMER_RECORDING_PLAYER_PATH, "/s"}, Env());
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(20)));
  EXPECT_EQ(player.ExitCode(), 1);
  EXPECT_EQ(Slurp((dir_ / "messages.log").string()),
            "[Screen Saver] flags=16\n"
            "The screen saver can not run because of one of the following reasons:\r\n\r\n* The file is corrupted\r\n"
            "* Your computer is out of resources\r\n* Windows error\n--end--\n");
}

// Time from process start to the first picture on screen, for a small
// package and for one of 1,000 stored items (about 1 GB). Only the tables are
// read at start, so the two should differ by a few milliseconds. Slow to set
// up: runs when GLIMMER_MEASURE_STARTUP=1.
TEST_F(PlayerOnXvfb, StartUpTimeDoesNotGrowWithThePackage) {
  if (std::getenv("GLIMMER_MEASURE_STARTUP") == nullptr) GTEST_SKIP() << "set GLIMMER_MEASURE_STARTUP=1 to measure";
  auto measure = [&](int items, int side) {
    PackageContent c = PicturePackage(0);
    c.Trailer.Stretch = 1;  // the first picture covers the whole screen
    for (int i = 0; i < items; ++i) {
      ImageItem item;
      item.Entry.Ext = ExtField::Of(".bmp");
      item.Data = SolidBmp(side, side, Palette(i == 0 ? 0 : 1));
      item.Compress = false;
      c.Images.push_back(std::move(item));
    }
    const std::string saver = MakeSaver(c);
    c.Images.clear();
    const auto size = fs::file_size(saver);
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
      const auto start = Clock::now();
      Child player({saver, "/s"}, Env());
      bool shown = WaitForScreen([](const Bitmap32& s) { return s.At(0, 0) == Palette(0); }, std::chrono::seconds(30),
                                 0, 1, 1);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      EXPECT_TRUE(shown);
      times.push_back(ms);
      Child key({"xdotool", "key", "space"}, Env());
      key.WaitExit(std::chrono::seconds(10));
      player.WaitExit(std::chrono::seconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::sort(times.begin(), times.end());
    std::printf("start-up to first picture: %d items, %.1f MB file: median %.1f ms (min %.1f, max %.1f)\n", items,
                static_cast<double>(size) / 1e6, times[times.size() / 2], times.front(), times.back());
    fs::remove(saver);
    return times[times.size() / 2];
  };
  const double small = measure(10, 64);
  const double large = measure(1000, 580);
  EXPECT_LT(large, small + 200.0);
}

// Music and video items with the real media player. Pictures 0 and 2 around
// a four-second clip of one colour (or, broken, bytes no device can open), a
// long tune playing meanwhile.
constexpr Pixel kClipColour = 0xFF20C040u;
constexpr int kClipSeconds = 4;

// The decoder's colour range may shift the clip's colour: green it stays.
bool LooksLikeClip(Pixel p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return g > 140 && r < 80 && b < 120;
}

MusicItem Tune20s() {
  MusicItem tune;
  tune.Entry.Ext.Set(".wav");
  tune.Data = EncodeWav(SynthesizeTune({{60, 40}, {64, 40}}, 0.25, 8000), 8000);  // 20 s
  return tune;
}

PackageContent MediaPackage(bool brokenClip) {
  PackageContent c = ScreenSizedPackage();
  c.Trailer.Stretch = 1;  // the clip fills the screen too
  ImageItem clip;
  clip.Entry.Ext = ExtField::Of(".avi");
  if (brokenClip) {
    clip.Data = std::vector<uint8_t>(5000, 0x5A);
  } else {
    Bitmap32 frame(160, 90);
    frame.Clear(kClipColour);
    clip.Data = EncodeMjpegAvi(std::vector<Bitmap32>(kClipSeconds * 10, frame), 10);
  }
  c.Images[1] = clip;
  c.Music = {Tune20s()};
  return c;
}

// The files in the player's private temporary folder(s) under tmp.
std::vector<std::string> PlayerTempFiles(const fs::path& tmp) {
  std::vector<std::string> files;
  for (const auto& folder : fs::directory_iterator(tmp))
    if (folder.path().filename().string().rfind("glimmerbox-", 0) == 0)
      for (const auto& f : fs::directory_iterator(folder.path())) files.push_back(f.path().filename());
  return files;
}

enum class Ending { Key, Sigterm };

// How long a clip stayed on screen: from the first screenshot that shows it
// to the last, watched until the picture after it appears.
struct ClipWatch {
  double Seconds = 0;
  bool NextFollowed = false;
  std::vector<Pixel> Seen;  // the centre's colours, for a failure's message
};

class MediaOnXvfb : public PlayerOnXvfb {
 protected:
  // Polls the centre pixel alone: a grab of one pixel stays quick on a loaded
  // machine, where whole-screen grabs can miss a picture shown for a second
  // and blur when a clip began and ended.
  bool WaitForCentre(const std::function<bool(Pixel)>& pred, std::chrono::milliseconds limit) {
    return testing::WaitForScreen(*display_, [&](const Bitmap32& s) { return pred(s.At(0, 0)); }, limit, 0, 1, 1, 640,
                                  360);
  }
  ClipWatch WatchClip(Pixel next, std::chrono::seconds limit) {
    ClipWatch watch;
    std::optional<Clock::time_point> first, last;
    watch.NextFollowed = WaitForCentre(
        [&](Pixel centre) {
          if (watch.Seen.empty() || watch.Seen.back() != centre) watch.Seen.push_back(centre);
          if (LooksLikeClip(centre)) {
            last = Clock::now();
            if (!first) first = last;
          }
          return first && centre == next;
        },
        limit);
    if (first) watch.Seconds = std::chrono::duration<double>(*last - *first).count();
    return watch;
  }

  // Runs the saver until the tune is playing and the third item is on
  // screen, then ends it; checks that no file is left.
  void RunAndEnd(bool brokenClip, Ending ending) {
    const std::string saver = MakeSaver(MediaPackage(brokenClip));
    const fs::path tmp = dir_ / "tmp";
    fs::create_directories(tmp);
    std::vector<std::string> env = Env();
    env.push_back("TMPDIR=" + tmp.string());
    env.push_back("QT_MEDIA_BACKEND=gstreamer");
    env.push_back("GLIMMER_MEDIA_LOG=" + (dir_ / "media.log").string());
    Child player({saver, "/s"}, env);
    ASSERT_TRUE(WaitForCentre([](Pixel p) { return p == Palette(0); }, std::chrono::seconds(15)))
        << "the first picture did not appear";
    if (!brokenClip) {
      // Played to its end (reported as such) with or without a sound
      // device, and on screen for most of its length. The screenshots are
      // polled: on a loaded machine one may come late at either end.
      const ClipWatch watch = WatchClip(Palette(2), std::chrono::seconds(30));
      ASSERT_TRUE(watch.NextFollowed) << "the centre showed " << ::testing::PrintToString(watch.Seen);
      const std::string log = Slurp((dir_ / "media.log").string());
      EXPECT_NE(log.find("play SSIMG.avi\nnotify 0\n"), std::string::npos) << "the clip did not play to its end\n" << log;
      EXPECT_GE(watch.Seconds, kClipSeconds / 2.0) << "the clip stopped early; the centre showed "
                                                   << ::testing::PrintToString(watch.Seen) << "\n" << log;
      EXPECT_LE(watch.Seconds, kClipSeconds + 1.5);
      std::printf("the clip of %d s was on screen for %.2f s\n", kClipSeconds, watch.Seconds);
    } else {
      // After the clip's failure the slideshow goes on.
      ASSERT_TRUE(WaitForCentre([](Pixel p) { return p == Palette(2); }, std::chrono::seconds(20)))
          << "the item after the clip did not follow";
    }
    const std::string log = Slurp((dir_ / "media.log").string());
    EXPECT_NE(log.find("play SSSND.wav"), std::string::npos) << log;
    ASSERT_TRUE(player.Running());
    if (ending == Ending::Key) {
      Child key({"xdotool", "key", "space"}, Env());
      ASSERT_TRUE(key.WaitExit(std::chrono::seconds(10)));
    } else {
      ASSERT_EQ(kill(player.Pid(), SIGTERM), 0);
    }
    ASSERT_TRUE(player.WaitExit(std::chrono::seconds(15))) << "the saver did not end";
    EXPECT_EQ(player.ExitCode(), 0);
    EXPECT_EQ(PlayerTempFiles(tmp), std::vector<std::string>{});
    EXPECT_EQ(PlayerTempFolders(tmp), 0);
    EXPECT_EQ(Slurp((dir_ / "messages.log").string()), "");
  }
};

TEST_F(MediaOnXvfb, AClipPausesTheShowAndNoMediaFileOutlivesAKey) { RunAndEnd(false, Ending::Key); }
TEST_F(MediaOnXvfb, NoMediaFileOutlivesSigtermMidTrack) { RunAndEnd(false, Ending::Sigterm); }
TEST_F(MediaOnXvfb, AClipThatFailsToOpenIsSkipped) { RunAndEnd(true, Ending::Sigterm); }

// A saver built from a folder as a phone leaves it: a picture, a
// four-second H.264 clip with AAC sound, a picture and an Opus tune. Full
// screen with no sound server: the clip plays for its length, then the
// next picture; nothing is left in the temporary folder.
TEST_F(MediaOnXvfb, AFolderOfPhoneMediaPlaysItsClipToTheEnd) {
  if (!test::CanEncodeMedia()) GTEST_SKIP() << "gst-launch-1.0 is not installed (scripts/setup installs it)";
  const fs::path folder = dir_ / "Phone";
  fs::create_directories(folder);
  for (int i : {0, 2}) {
    Bitmap32 b(1280, 720);
    b.Clear(Palette(i));
    const std::vector<uint8_t> png = EncodePng(b);
    std::ofstream(folder / ("IMG_" + std::to_string(i) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  test::EncodeMedia((folder / "IMG_1.mp4").string(), test::MediaFormat::H264AacMp4, kClipSeconds, kClipColour);
  test::EncodeMedia((folder / "Tune.opus").string(), test::MediaFormat::OpusOgg, 20);
  const std::string saver = (dir_ / "phone.scr").string();
  const std::string built = (dir_ / "build.txt").string();
  ASSERT_EQ(RunToEnd({GLIMMERBOX_TOOL_PATH, "build", folder.string(), "-o", saver, "--stub",
                      GLIMMER_RECORDING_PLAYER_PATH, "--seconds", "1", "--stretch", "1", "--order", "sequential"},
                     {}, built),
            0)
      << Slurp(built) << Slurp(built + ".err");
  EXPECT_NE(Slurp(built).find("3 items"), std::string::npos) << Slurp(built);
  EXPECT_NE(Slurp(built).find("1 music items"), std::string::npos) << Slurp(built);
  std::vector<std::string> env = EnvWithTmp();
  env.push_back("GLIMMER_MEDIA_LOG=" + (dir_ / "media.log").string());
  Child player({saver, "/s"}, env);
  ASSERT_TRUE(WaitForCentre([](Pixel p) { return p == Palette(0); }, std::chrono::seconds(15)))
      << "the first picture did not appear";
  const ClipWatch watch = WatchClip(Palette(2), std::chrono::seconds(30));
  ASSERT_TRUE(watch.NextFollowed) << "the centre showed " << ::testing::PrintToString(watch.Seen);
  std::printf("the clip of %d s was on screen for %.2f s\n", kClipSeconds, watch.Seconds);
  // Played to its end and on screen for most of it (screenshots are
  // polled: on a loaded machine one may come late at either end).
  const std::string log = Slurp((dir_ / "media.log").string());
  EXPECT_GE(watch.Seconds, kClipSeconds / 2.0) << ::testing::PrintToString(watch.Seen) << "\n" << log;
  EXPECT_LE(watch.Seconds, kClipSeconds + 1.5);
  for (const char* line : {"open SSSND.opus sound=on\nopened SSSND.opus\nplay SSSND.opus\n",
                           "open SSIMG.mp4 sound=on\nopened SSIMG.mp4\nplay SSIMG.mp4\nnotify 0\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
  Child key({"xdotool", "key", "space"}, Env());
  ASSERT_TRUE(key.WaitExit(std::chrono::seconds(10)));
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(15))) << "the saver did not end";
  EXPECT_EQ(player.ExitCode(), 0);
  EXPECT_EQ(PlayerTempFiles(dir_ / "tmp"), std::vector<std::string>{});
  EXPECT_EQ(PlayerTempFolders(dir_ / "tmp"), 0);
  EXPECT_EQ(Slurp((dir_ / "messages.log").string()), "");
}

// A daemon's copies of a saver with music, one per window: the first to
// hold the session's sound plays the tune, the other opens no music and
// plays its clip without sound until the holder ends, then takes the tune
// over; a settings preview (-window-id) opens no audio at all.
TEST_F(MediaOnXvfb, OneHostedCopyPlaysTheMusicAndAPreviewNone) {
  PackageContent c = MediaPackage(false);
  c.Trailer.Seconds = 1;
  const std::string saver = MakeSaver(c);
  Display* dpy = display_->Dpy();
  auto window = [dpy](int x) {
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, 0, 400, 300, 0, 0, 0xFFFFFF);
    XMapWindow(dpy, w);
    XSync(dpy, False);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(w));
    return std::string(id);
  };
  auto copyEnv = [&](const std::string& name, const std::string& xscreensaverWindow) {
    std::vector<std::string> env = EnvWithTmp();
    env.push_back("GLIMMER_MEDIA_LOG=" + (dir_ / (name + ".log")).string());
    if (!xscreensaverWindow.empty()) env.push_back("XSCREENSAVER_WINDOW=" + xscreensaverWindow);
    return env;
  };
  auto log = [&](const std::string& name) { return Slurp((dir_ / (name + ".log")).string()); };
  auto logged = [&](const std::string& name, const std::string& text) {
    const auto end = Clock::now() + Patient(std::chrono::seconds(40));
    while (log(name).find(text) == std::string::npos && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return log(name).find(text) != std::string::npos;
  };
  auto first = std::make_unique<Child>(std::vector<std::string>{saver, "-root"}, copyEnv("first", window(0)));
  ASSERT_TRUE(logged("first", "play SSSND.wav")) << log("first");
  Child second({saver, "-root"}, copyEnv("second", window(420)));
  Child preview({saver, "-window-id", window(840)}, copyEnv("preview", ""));
  // Both have played their clip (the slideshow went past the start).
  ASSERT_TRUE(logged("second", "play SSIMG.avi")) << log("second");
  ASSERT_TRUE(logged("preview", "play SSIMG.avi")) << log("preview");
  EXPECT_EQ(log("second").find("SSSND"), std::string::npos) << log("second");
  EXPECT_NE(log("second").find("open SSIMG.avi sound=off"), std::string::npos) << log("second");
  EXPECT_EQ(log("preview").find("SSSND"), std::string::npos) << log("preview");
  EXPECT_EQ(log("preview").find("sound=on"), std::string::npos) << log("preview");
  EXPECT_NE(log("first").find("open SSIMG.avi sound=on"), std::string::npos) << log("first");
  // The holder ends: the other copy takes the sound over.
  first->Stop();
  first.reset();
  EXPECT_TRUE(logged("second", "open SSSND.wav sound=on\nopened SSSND.wav\nplay SSSND.wav")) << log("second");
  EXPECT_EQ(log("preview").find("SSSND"), std::string::npos) << log("preview");
  second.Stop();
  preview.Stop();
  EXPECT_EQ(PlayerTempFiles(dir_ / "tmp"), std::vector<std::string>{});
}

// A package that carries the Flash control, on a machine where it is not
// registered: the control is installed and registered by the glimmerbox
// tool, and the saver shows the movie in the stand-in control.
TEST_F(PlayerOnXvfb, TheFlashControlIsInstalledFromThePackage) {
  PackageContent c = ScreenSizedPackage();
  c.FlashControl = BuildPeLibrary({"DllGetClassObject", "DllRegisterServer"});
  c.Images[0].Entry.Ext = ExtField::Of(".swf");
  c.Images[0].Data = test::SwfFile("CWS", test::SwfBodyBytes(11000, 8000, 0x0C00, 240));
  c.Images[0].Entry.ItemStretch = 2;  // natural size, centred
  std::vector<std::string> env = Env();
  env.push_back(std::string("GLIMMERBOX_TOOL=") + GLIMMERBOX_TOOL_PATH);
  Child player({MakeSaver(c), "/s"}, env);
  // The stand-in's frame area: 550 x 400 in the middle, its edge and fill.
  ASSERT_TRUE(WaitForScreen([](const Bitmap32& s) { return s.At(640, 170) == 0xFF1C2A3Au && s.At(365, 360) == 0xFF7FA7C9u; },
                            std::chrono::seconds(20)))
      << "the Flash movie's frame did not appear";
  const fs::path installed = dir_ / "data" / "glimmerbox" / "system" / kFlashControlFileName;
  EXPECT_TRUE(fs::exists(installed));
  {
    SqliteRegistryStore registry((dir_ / "config" / "glimmerbox" / "registry.sqlite").string());
    EXPECT_EQ(registry.ReadString(kFlashClassKey, ""), installed.string());
  }
  player.Stop();
  EXPECT_EQ(player.ExitCode(), 0);
  EXPECT_EQ(Slurp((dir_ / "messages.log").string()), "");
}

TEST_F(PlayerOnXvfb, AControlThatCannotBeRegisteredEndsWithTheFlashMessage) {
  PackageContent c = ScreenSizedPackage();
  c.FlashControl = std::vector<uint8_t>(300, 0x42);  // no library at all
  std::vector<std::string> env = Env();
  env.push_back(std::string("GLIMMERBOX_TOOL=") + GLIMMERBOX_TOOL_PATH);
  Child player({MakeSaver(c), "/s"}, env);
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(20)));
  EXPECT_EQ(Slurp((dir_ / "messages.log").string()),
            "[Screen Saver] flags=48\nUnable to find Macromedia Shockwave Flash.\n--end--\n");
}

#else
TEST(PlayerOnXvfb, NeedsXlib) { GTEST_SKIP() << "built without Xlib: the end-to-end tests need it"; }
#endif

}  // namespace
}  // namespace glimmer::testing
