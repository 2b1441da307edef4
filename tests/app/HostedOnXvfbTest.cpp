// Hosted mode under Xvfb: the player drawing in a window it is given, as the
// screen-saver daemons run it, and the full-screen saver on several
// monitors.
#include <gtest/gtest.h>
#include <signal.h>

#include <set>

#include "PlayerOnXvfb.h"

namespace glimmer::testing {
namespace {

namespace fs = std::filesystem;

#ifdef GLIMMER_HAVE_X11

constexpr Pixel kBackground = 0xFF102040u;  // PicturePackage's gradient, one colour
constexpr Pixel kWhite = 0xFFFFFFFFu;

// Three 16:10 pictures that change every second.
PackageContent SixteenByTenPackage() {
  PackageContent c = PicturePackage(0);
  c.Trailer.Seconds = 1;
  c.ExtraData[kExitlinkText] = "https://example.com/bye";
  for (int i = 0; i < 3; ++i) {
    ImageItem item;
    item.Entry.Ext = ExtField::Of(".bmp");
    item.Data = SolidBmp(320, 200, Palette(i));
    c.Images.push_back(item);
  }
  return c;
}

int PaletteIndex(Pixel p) {
  for (int i = 0; i < 3; ++i)
    if (p == Palette(i)) return i;
  return -1;
}

// The picture fitted into w x h: aspect kept, centred, the background in
// the bars.
std::function<bool(const Bitmap32&)> FittedPicture(int w, int h, int barWidth) {
  return [=](const Bitmap32& s) {
    const int colour = PaletteIndex(s.At(w / 2, h / 2));
    if (colour < 0) return false;
    const Pixel p = Palette(colour);
    const bool picture = s.At(barWidth + 1, 1) == p && s.At(w - barWidth - 2, h - 2) == p;
    const bool bars = barWidth == 0 || (s.At(barWidth / 2, h / 2) == kBackground && s.At(w - barWidth / 2, h / 2) == kBackground);
    return picture && bars;
  };
}

Window PlainWindow(Display* dpy, int x, int y, int w, int h) {
  Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(w),
                                      static_cast<unsigned>(h), 0, 0, 0xFFFFFF);
  XMapWindow(dpy, window);
  XSync(dpy, False);
  return window;
}

std::string Hex(Window w) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(w));
  return text;
}

TEST_F(PlayerOnXvfb, WindowIdDrawsAtTheWindowsSizeFollowsItAndEndsWithIt) {
  const std::string saver = MakeSaver(SixteenByTenPackage());
  Display* dpy = display_->Dpy();
  const Window host = PlainWindow(dpy, 50, 50, 640, 400);
  Child player({saver, "-window-id", Hex(host)}, EnvWithTmp());
  ASSERT_TRUE(WaitForScreen(FittedPicture(640, 400, 0), std::chrono::seconds(15), host, 640, 400))
      << "the picture did not fill the 640 x 400 window";
  std::set<int> seen;
  ASSERT_TRUE(WaitForScreen(
      [&](const Bitmap32& s) {
        seen.insert(PaletteIndex(s.At(320, 200)));
        seen.erase(-1);
        return seen.size() >= 2;
      },
      std::chrono::seconds(15), host, 640, 400))
      << "the slideshow did not go on";

  // Input belongs to the daemon: nothing is grabbed, and input does not end
  // the player.
  EXPECT_EQ(XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XUngrabKeyboard(dpy, CurrentTime);
  XSync(dpy, False);
  EXPECT_EQ(RunToEnd({"xdotool", "mousemove", "300", "300", "click", "1", "key", "Escape"}, Env()), 0);

  XResizeWindow(dpy, host, 1000, 600);
  XSync(dpy, False);
  EXPECT_TRUE(WaitForScreen(FittedPicture(1000, 600, 20), std::chrono::seconds(15), host, 1000, 600))
      << "the picture was not fitted to 1000 x 600 (960 x 600, centred)";
  ASSERT_TRUE(player.Running()) << "the player ended on input";

  XDestroyWindow(dpy, host);
  XSync(dpy, False);
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(2))) << "the player did not end with its window";
  EXPECT_EQ(player.ExitCode(), 0);
  EXPECT_EQ(PlayerTempFolders(dir_ / "tmp"), 0) << "the temporary folder was left behind";
  EXPECT_EQ(Slurp((dir_ / "shell.log").string()), "") << "no exit link inside a daemon";
}

// Each way a daemon names the window (xscreensaver: -root with
// XSCREENSAVER_WINDOW, which wins; xsecurelock: the variable and no
// argument; -window-id in decimal), and each end signal: the picture in the
// window only, and a clean end.
TEST_F(PlayerOnXvfb, HostedEndsCleanlyOnEachSignal) {
  const std::string saver = MakeSaver(SixteenByTenPackage());
  Display* dpy = display_->Dpy();
  struct Case {
    int signal;
    std::vector<std::string> args;
    bool variable;
  };
  for (const Case& c : {Case{SIGTERM, {"-root"}, true}, Case{SIGINT, {}, true}, Case{SIGHUP, {"--window-id"}, false}}) {
    const int signal = c.signal;
    const Window host = PlainWindow(dpy, 100, 100, 480, 300);
    std::vector<std::string> env = EnvWithTmp();
    if (c.variable) env.push_back("XSCREENSAVER_WINDOW=" + Hex(host));
    std::vector<std::string> argv{saver};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    if (!c.variable) argv.push_back(std::to_string(host));
    Child player(argv, env);
    ASSERT_TRUE(WaitForScreen(FittedPicture(480, 300, 0), std::chrono::seconds(15), host, 480, 300))
        << "signal " << signal << ": no picture in the named window";
    EXPECT_EQ(display_->Grab(0, 1, 1, 700, 500).At(0, 0), 0xFF000000u) << "something was drawn outside the window";
    ASSERT_EQ(PlayerTempFolders(dir_ / "tmp"), 1);
    ASSERT_EQ(kill(player.Pid(), signal), 0);
    ASSERT_TRUE(player.WaitExit(std::chrono::seconds(2))) << "signal " << signal;
    EXPECT_EQ(player.ExitCode(), 0) << "signal " << signal;
    EXPECT_EQ(PlayerTempFolders(dir_ / "tmp"), 0) << "signal " << signal;
    XDestroyWindow(dpy, host);
    XSync(dpy, False);
  }
}

// The player's temporary folders in /tmp (no TMPDIR) made by process pid.
int TempFoldersOf(pid_t pid) {
  int n = 0;
  const std::string prefix = "glimmerbox-" + std::to_string(pid) + "-";
  for (const auto& entry : fs::directory_iterator("/tmp"))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) ++n;
  return n;
}

// mate-screensaver starts a saver with a reduced environment: DISPLAY, HOME,
// PATH, the language and XSCREENSAVER_WINDOW, but no XDG_RUNTIME_DIR, no
// TMPDIR and no XDG folders. The slideshow still plays in the window, and
// SIGTERM ends it with nothing left in /tmp.
TEST_F(PlayerOnXvfb, HostedInTheReducedEnvironmentOfMateScreensaver) {
  const std::string saver = MakeSaver(SixteenByTenPackage());
  fs::create_directories(dir_ / "home");
  Display* dpy = display_->Dpy();
  const Window host = PlainWindow(dpy, 100, 100, 480, 300);
  std::vector<std::string> argv = {"env", "-i", "DISPLAY=" + display_->Name(), "HOME=" + (dir_ / "home").string(),
                                   "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "XSCREENSAVER_WINDOW=" + Hex(host)};
  for (const std::string& option : SanitizerOptions()) argv.push_back(option);
  argv.insert(argv.end(), {saver, "-root"});
  Child player(argv, {}, (dir_ / "player.err").string());
  std::set<int> seen;
  ASSERT_TRUE(WaitForScreen(
      [&](const Bitmap32& s) {
        if (FittedPicture(480, 300, 0)(s)) seen.insert(PaletteIndex(s.At(240, 150)));
        return seen.size() >= 2;
      },
      std::chrono::seconds(20), host, 480, 300))
      << "the slideshow did not play in the window\n" << Slurp((dir_ / "player.err").string());
  EXPECT_EQ(TempFoldersOf(player.Pid()), 1) << "the temporary folder belongs in /tmp";
  ASSERT_EQ(kill(player.Pid(), SIGTERM), 0);
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(2)));
  EXPECT_EQ(player.ExitCode(), 0) << Slurp((dir_ / "player.err").string());
  EXPECT_EQ(TempFoldersOf(player.Pid()), 0) << "the temporary folder was left behind";
}

TEST_F(PlayerOnXvfb, ABadOrMissingWindowIdEndsAtOnceWithAMessage) {
  const std::string saver = MakeSaver(SixteenByTenPackage());
  const std::string gone = "0x3ffff00";  // no client has it
  const std::vector<std::vector<std::string>> cases = {
      {"/p"}, {"/p", "zz"}, {"/p", gone}, {"-window-id"}, {"--window-id", "12ab"}, {"-window-id", gone}};
  for (const auto& args : cases) {
    std::vector<std::string> argv{saver};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string err = (dir_ / "stderr").string();
    Child player(argv, EnvWithTmp(), err);
    ASSERT_TRUE(player.WaitExit(std::chrono::seconds(10))) << args[0];
    EXPECT_NE(player.ExitCode(), 0) << args[0];
    EXPECT_NE(Slurp(err).find("glimmerbox-player: "), std::string::npos) << args[0] << ": " << Slurp(err);
  }
  std::vector<std::string> env = EnvWithTmp();
  env.push_back("XSCREENSAVER_WINDOW=" + gone);
  Child player({saver, "-root"}, env);
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(10)));
  EXPECT_NE(player.ExitCode(), 0);
  EXPECT_EQ(PlayerTempFolders(dir_ / "tmp"), 0);
  EXPECT_EQ(Slurp((dir_ / "messages.log").string()), "") << "no message box for a daemon's mistake";
}

// A 2080 x 720 screen showing three monitors through RandR: 1280 x 720 at
// the left, then two of 400 x 300 side by side at the top. The root is white
// where no monitor is.
class ThreeMonitors : public PlayerOnXvfb {
 protected:
  std::unique_ptr<VirtualDisplay> MakeDisplay() override {
    return std::make_unique<VirtualDisplay>(2080, 720, std::vector<std::string>{"-wr", "-noreset"});
  }
  void SetUp() override {
    PlayerOnXvfb::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!OnPath("xrandr")) GTEST_SKIP() << "xrandr is not installed (scripts/setup installs x11-xserver-utils)";
    // "*": the primary monitor. The server keeps the monitors only while it
    // is not reset between clients (-noreset).
    for (const auto& monitor : std::vector<std::vector<std::string>>{{"*M0", "1280/320x720/180+0+0", "screen"},
                                                                      {"M1", "400/100x300/75+1280+0", "none"},
                                                                      {"M2", "400/100x300/75+1680+0", "none"}}) {
      std::vector<std::string> argv{"xrandr", "--setmonitor"};
      argv.insert(argv.end(), monitor.begin(), monitor.end());
      ASSERT_EQ(RunToEnd(argv, Env()), 0) << "xrandr could not set up monitor " << monitor[0];
    }
  }
};

TEST_F(ThreeMonitors, SaverCoversTheSecondMonitorAndBlanksTheRest) {
  PackageContent c = PicturePackage(3);
  c.Trailer.Stretch = 1;  // every picture fills its window
  const std::string saver = MakeSaver(c);
  Child player({saver, "/s"}, EnvWithTmp());
  ASSERT_TRUE(WaitForScreen(
      [](const Bitmap32& s) {
        const int first = PaletteIndex(s.At(640, 360));
        return first >= 0 && s.At(1, 1) == s.At(1278, 718) && s.At(1, 1) == Palette(first) &&
               PaletteIndex(s.At(1480, 150)) >= 0 && PaletteIndex(s.At(1281, 1)) >= 0 &&
               s.At(1880, 150) == 0xFF000000u && s.At(2078, 298) == 0xFF000000u && s.At(1480, 500) == kWhite &&
               s.At(1281, 301) == kWhite;
      },
      std::chrono::seconds(15), 0, 2080, 720))
      << "expected: the slideshow on the first monitor, a picture on the second, the third black and the rest of "
         "the screen untouched";
  EXPECT_EQ(RunToEnd({"xdotool", "key", "space"}, Env()), 0);
  ASSERT_TRUE(player.WaitExit(std::chrono::seconds(10)));
  EXPECT_EQ(player.ExitCode(), 0);
}

#endif

}  // namespace
}  // namespace glimmer::testing
