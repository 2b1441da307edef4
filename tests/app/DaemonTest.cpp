// The real xscreensaver daemon runs a saver installed with `glimmerbox
// install`, under Xvfb: the slideshow inside the daemon's window (one copy
// per monitor), and nothing left when the daemon stops it. xscreensaver
// refuses to run as root, so as root the daemon, the tool and therefore the
// player run as an unprivileged user the test creates when missing.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "PlayerOnXvfb.h"

#ifdef GLIMMER_HAVE_X11
#include <X11/Xutil.h>
#endif

namespace glimmer::testing {
namespace {

namespace fs = std::filesystem;

#if defined(GLIMMER_HAVE_X11) && defined(GLIMMERBOX_TOOL_PATH)

constexpr const char* kDaemonUser = "glimmerbox-xs";
constexpr const char* kSaverName = "daemon-show";

// The test's own settings: one saver, chosen at once, no fading or locking.
// The install puts its entry first, which "selected: 0" then names.
const std::string kSettings =
    "# XScreenSaver settings of the daemon test\n"
    "mode:\t\tone\n"
    "selected:\t0\n"
    "lock:\t\tFalse\n"
    "fade:\t\tFalse\n"
    "unfade:\t\tFalse\n"
    "splash:\t\tFalse\n"
    "dpmsEnabled:\tFalse\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"
    "pointerHysteresis:\t10\n";

int PaletteIndex(Pixel p) {
  for (int i = 0; i < 3; ++i)
    if (p == Palette(i)) return i;
  return -1;
}

// Processes whose program is path.
std::set<pid_t> ProcessesRunning(const std::string& path) {
  std::set<pid_t> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
    if (!ec && exe == path) pids.insert(static_cast<pid_t>(std::stoi(name)));
  }
  return pids;
}

// The mapped windows whose WM_CLASS names the program, as their depth below
// the root (1: a top-level window).
std::vector<int> DepthsOfWindowsOf(Display* dpy, const std::string& program, Window window = 0, int depth = 0) {
  std::vector<int> depths;
  if (window == 0) window = DefaultRootWindow(dpy);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, window, &root, &parent, &children, &count)) return depths;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(dpy, children[i], &hint)) {
      if (hint.res_name != nullptr && program == hint.res_name) depths.push_back(depth + 1);
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    for (int d : DepthsOfWindowsOf(dpy, program, children[i], depth + 1)) depths.push_back(d);
  }
  XFree(children);
  return depths;
}

struct Monitor {
  int X, Y, W, H;
};

class DaemonOnXvfb : public PlayerOnXvfb {
 protected:
  // The daemon's programs, which scripts/setup installs.
  virtual std::vector<std::string> DaemonPrograms() const { return {"xscreensaver", "xscreensaver-command"}; }
  void SetUp() override {
    for (const std::string& program : DaemonPrograms())
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed (scripts/setup installs it)";
    PlayerOnXvfb::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    home_ = dir_ / "home";
    fs::create_directories(home_ / ".config");
    fs::create_directories(home_ / "run");
    fs::permissions(home_ / "run", fs::perms::owner_all);
    fs::permissions(dir_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
    user_ = UnprivilegedUser(kDaemonUser);
    if (!user_.Problem.empty()) GTEST_SKIP() << user_.Problem << " for the daemon";
    ASSERT_TRUE(user_.Own(home_.string()));
  }
  void TearDown() override {
    if (daemon_) daemon_->Stop();
    daemon_.reset();
    PlayerOnXvfb::TearDown();
  }

  // Env() with the user's own folders in place of the test's.
  std::vector<std::string> UserEnv() const {
    std::vector<std::string> env{"HOME=" + home_.string(),
                                 "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                                 "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
                                 "XDG_RUNTIME_DIR=" + (home_ / "run").string(),
                                 "TMPDIR=" + (dir_ / "tmp").string(),
                                 "GLIMMER_SHELL_LOG=" + (home_ / "shell.log").string(),
                                 "GLIMMER_MESSAGEBOX_LOG=" + (home_ / "messages.log").string()};
    for (const std::string& e : Env()) {
      const std::string name = e.substr(0, e.find('=') + 1);
      if (std::none_of(env.begin(), env.end(), [&](const std::string& x) { return x.rfind(name, 0) == 0; }))
        env.push_back(e);
    }
    return env;
  }
  std::vector<std::string> AsUser(std::vector<std::string> argv) const { return user_.AsUser(std::move(argv)); }
  void WriteAsUser(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_TRUE(user_.Own(path.string()));
  }
  std::string Installed() const { return (home_ / ".local/share/glimmerbox/savers" / kSaverName).string(); }

  // Installs a saver of three solid pictures that fill any window and change
  // every 2 s (a picture stays settled for a while even when a starved copy
  // is slow to fade), checks the one-entry change to the settings file, starts
  // the daemon and activates it.
  void InstallStartAndActivate() {
    PackageContent c = PicturePackage(3);
    c.Trailer.Stretch = 1;
    c.Trailer.Seconds = 2;
    c.ExtraData[kExitlinkText] = "https://example.com/bye";
    const std::string saver = MakeSaver(c, std::string(kSaverName) + ".scr");
    WriteAsUser(home_ / ".xscreensaver", kSettings);
    const std::string log = (dir_ / "tool.log").string();
    ASSERT_EQ(RunToEnd(AsUser({GLIMMERBOX_TOOL_PATH, "install", saver}), UserEnv(), log), 0)
        << Slurp(log) << Slurp(log + ".err");
    const std::string after = Slurp((home_ / ".xscreensaver").string());
    const std::string entry = "\t\t\t\t\"Fixture Saver\"  " + Installed() + " --root\t\t\t    \\n\\\n";
    const size_t at = after.find(entry);
    ASSERT_NE(at, std::string::npos) << after;
    EXPECT_EQ(after.substr(0, at) + after.substr(at + entry.size()), kSettings) << "other lines changed";

    daemon_ = std::make_unique<Child>(AsUser({"xscreensaver", "-no-splash"}), UserEnv(), (dir_ / "daemon.err").string(),
                                      (dir_ / "daemon.log").string());
    // The daemon answers once it is up.
    const auto end = SteadyClock::now() + std::chrono::seconds(20);
    while (RunToEnd(AsUser({"xscreensaver-command", "-activate"}), UserEnv()) != 0) {
      ASSERT_TRUE(daemon_->Running()) << Slurp((dir_ / "daemon.err").string());
      ASSERT_LT(SteadyClock::now(), end) << "xscreensaver did not answer";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // Waits until every monitor has shown a picture filling it, then until
  // each has changed to another picture; the daemon's window is the only
  // top-level window shown (program: the saver's file name). Each monitor is
  // judged on its own: the copies are not in step, so one may be fading
  // whenever the other shows a settled picture.
  void ExpectSlideshowOnEachMonitor(const std::vector<Monitor>& monitors, int screenW, int screenH,
                                    const std::string& program = kSaverName) {
    auto filled = [&](const Bitmap32& s, const Monitor& m) {
      const int i = PaletteIndex(s.At(m.X + m.W / 2, m.Y + m.H / 2));
      return i >= 0 && s.At(m.X + 1, m.Y + 1) == Palette(i) && s.At(m.X + m.W - 2, m.Y + m.H - 2) == Palette(i) ? i : -1;
    };
    std::vector<int> first(monitors.size(), -1);
    ASSERT_TRUE(WaitForScreen(
        [&](const Bitmap32& s) {
          for (size_t k = 0; k < monitors.size(); ++k)
            if (first[k] < 0) first[k] = filled(s, monitors[k]);
          return std::find(first.begin(), first.end(), -1) == first.end();
        },
        std::chrono::seconds(60), 0, screenW, screenH))
        << "the pictures did not fill the daemon's window on every monitor (palette index per monitor, -1: never "
           "settled: "
        << ::testing::PrintToString(first) << ")\n"
        << Slurp((dir_ / "daemon.err").string());
    std::vector<bool> changed(monitors.size(), false);
    EXPECT_TRUE(WaitForScreen(
        [&](const Bitmap32& s) {
          for (size_t k = 0; k < monitors.size(); ++k) {
            const int now = filled(s, monitors[k]);
            if (now >= 0 && now != first[k]) changed[k] = true;
          }
          return std::find(changed.begin(), changed.end(), false) == changed.end();
        },
        std::chrono::seconds(30), 0, screenW, screenH))
        << "the slideshow did not go on on every monitor";
    const std::vector<int> depths = DepthsOfWindowsOf(display_->Dpy(), program);
    EXPECT_EQ(std::count(depths.begin(), depths.end(), 1), 0) << "the player showed a top-level window of its own";
    EXPECT_GE(std::count_if(depths.begin(), depths.end(), [](int d) { return d > 1; }), static_cast<long>(monitors.size()))
        << "the player's windows are not inside the daemon's";
  }

  // Deactivates the daemon: every copy of the player ends and has removed
  // its temporary folder (which only its own handling of the daemon's
  // signal does); no exit link was opened. How fast it ends is not judged
  // here: on a loaded machine a clean end may take seconds.
  void DeactivateAndExpectCleanEnd(size_t copies) {
    const std::set<pid_t> players = ProcessesRunning(Installed());
    EXPECT_EQ(players.size(), copies) << "copies of the player running";
    ASSERT_EQ(PlayerTempFolders(dir_ / "tmp"), static_cast<int>(copies));
    ASSERT_EQ(RunToEnd(AsUser({"xscreensaver-command", "-deactivate"}), UserEnv()), 0);
    const auto start = SteadyClock::now();
    while (!ProcessesRunning(Installed()).empty() && SteadyClock::now() - start < std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ProcessesRunning(Installed()).empty()) << "the player outlived the deactivation";
    EXPECT_EQ(PlayerTempFolders(dir_ / "tmp"), 0) << "a temporary folder was left behind";
    EXPECT_EQ(Slurp((home_ / "shell.log").string()), "") << "an exit link was opened over the daemon's screen";
    EXPECT_EQ(Slurp((home_ / "messages.log").string()), "");
  }

  fs::path home_;
  TestUser user_;
  std::unique_ptr<Child> daemon_;
};

TEST_F(DaemonOnXvfb, XScreenSaverRunsTheInstalledSaverInItsWindow) {
  InstallStartAndActivate();
  if (HasFatalFailure()) return;
  ExpectSlideshowOnEachMonitor({{0, 0, 1280, 720}}, 1280, 720);
  DeactivateAndExpectCleanEnd(1);
}

// A 2080 x 720 screen with two RandR monitors, which xscreensaver 6 reads
// through the Xinerama view of RandR: 1280 x 720 and 800 x 600 beside it.
class DaemonOnTwoMonitors : public DaemonOnXvfb {
 protected:
  std::unique_ptr<VirtualDisplay> MakeDisplay() override {
    return std::make_unique<VirtualDisplay>(2080, 720, std::vector<std::string>{"-noreset"});
  }
  void SetUp() override {
    DaemonOnXvfb::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!OnPath("xrandr")) GTEST_SKIP() << "xrandr is not installed (scripts/setup installs x11-xserver-utils)";
    ASSERT_EQ(RunToEnd({"xrandr", "--setmonitor", "*M0", "1280/320x720/180+0+0", "screen"}, Env()), 0);
    ASSERT_EQ(RunToEnd({"xrandr", "--setmonitor", "M1", "800/200x600/150+1280+0", "none"}, Env()), 0);
  }
};

TEST_F(DaemonOnTwoMonitors, OneCopyPerMonitorEachAtItsSize) {
  InstallStartAndActivate();
  if (HasFatalFailure()) return;
  ExpectSlideshowOnEachMonitor({{0, 0, 1280, 720}, {1280, 0, 800, 600}}, 2080, 720);
  DeactivateAndExpectCleanEnd(2);
}

// Three solid pictures that fill any window and change every second.
PackageContent ChangingPictures() {
  PackageContent c = PicturePackage(3);
  c.Trailer.Stretch = 1;
  c.Trailer.Seconds = 1;
  return c;
}

// The temporary folders in dir of any of the processes.
int TempFoldersOf(const fs::path& dir, const std::set<pid_t>& pids) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    for (pid_t pid : pids)
      if (entry.path().filename().string().rfind("glimmerbox-" + std::to_string(pid) + "-", 0) == 0) ++n;
  return n;
}

// Waits up to limit for every process running path to end; how long it took.
std::chrono::milliseconds WaitForNoProcess(const std::string& path, std::chrono::milliseconds limit) {
  const auto start = SteadyClock::now();
  while (!ProcessesRunning(path).empty() && SteadyClock::now() - start < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
}

// mate-screensaver 1.26 lists savers from the Screensaver entries of
// applications/screensavers and runs them only from /usr/libexec/xscreensaver
// (or its own folders), so the saver is installed with `install --system`
// into the real tree (as root; uninstalled at the end) and chosen through the
// daemon's gsettings: mode single, themes ['screensavers-NAME']. The daemon
// runs in a D-Bus session of its own, as an unprivileged user, and starts the
// saver with its reduced environment (no TMPDIR: the folder goes to /tmp).
class MateScreensaverOnXvfb : public DaemonOnXvfb {
 protected:
  std::vector<std::string> DaemonPrograms() const override {
    return {"mate-screensaver", "mate-screensaver-command", "dbus-daemon", "gsettings"};
  }
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "mate-screensaver runs savers only from /usr/libexec/xscreensaver: installing one there needs root";
    name_ = "glimmerbox-test-" + std::to_string(getpid());
    DaemonOnXvfb::SetUp();
  }
  // The saver leaves the system's folders even when the test failed.
  void TearDown() override {
    if (daemon_) daemon_->Stop();
    daemon_.reset();
    if (installed_) {
      EXPECT_EQ(RunToEnd({GLIMMERBOX_TOOL_PATH, "uninstall", "--system", name_}, {"DESTDIR="}, ToolLog()), 0);
    }
    if (bus_) bus_->Stop();
    bus_.reset();
    DaemonOnXvfb::TearDown();
  }
  std::string Saver() const { return "/usr/libexec/xscreensaver/" + name_; }
  std::string ToolLog() const { return (dir_ / "tool.log").string(); }
  std::vector<std::string> MateEnv() const {
    std::vector<std::string> env = UserEnv();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home_ / "run/bus").string());
    env.push_back("GSETTINGS_BACKEND=keyfile");
    return env;
  }

  std::string name_;
  bool installed_ = false;
  std::unique_ptr<Child> bus_;
};

TEST_F(MateScreensaverOnXvfb, RunsTheSystemSaverChosenByItsThemeInItsWindow) {
  const std::string saver = MakeSaver(ChangingPictures(), name_ + ".scr");
  const std::string log = (dir_ / "tool.log").string();
  ASSERT_EQ(RunToEnd({GLIMMERBOX_TOOL_PATH, "install", "--system", saver}, {"DESTDIR="}, log), 0) << Slurp(log + ".err");
  installed_ = true;
  ASSERT_TRUE(fs::exists("/usr/share/applications/screensavers/" + name_ + ".desktop"));

  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"mode", "single"}, {"themes", "['screensavers-" + name_ + "']"}, {"lock-enabled", "false"},
           {"idle-activation-enabled", "false"}}) {
    ASSERT_EQ(RunToEnd(AsUser({"gsettings", "set", "org.mate.screensaver", key, value}), MateEnv(), log), 0)
        << Slurp(log + ".err");
  }
  bus_ = std::make_unique<Child>(AsUser({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                          "--address=unix:path=" + (home_ / "run/bus").string()}),
                                 UserEnv(), (dir_ / "bus.err").string());
  const std::string daemonLog = (dir_ / "daemon.err").string();
  daemon_ = std::make_unique<Child>(AsUser({"mate-screensaver", "--no-daemon"}), MateEnv(), daemonLog,
                                    (dir_ / "daemon.log").string());
  const auto end = SteadyClock::now() + std::chrono::seconds(30);
  while (RunToEnd(AsUser({"mate-screensaver-command", "--activate"}), MateEnv(), ToolLog()) != 0) {
    ASSERT_TRUE(daemon_->Running()) << Slurp(daemonLog);
    ASSERT_LT(SteadyClock::now(), end) << "mate-screensaver did not answer\n" << Slurp(daemonLog);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ExpectSlideshowOnEachMonitor({{0, 0, 1280, 720}}, 1280, 720, name_);
  if (HasFatalFailure()) return;

  const std::set<pid_t> players = ProcessesRunning(Saver());
  ASSERT_EQ(players.size(), 1u) << "copies of the player running";
  ASSERT_EQ(TempFoldersOf("/tmp", players), 1) << "the player's temporary folder is not in /tmp";
  ASSERT_EQ(RunToEnd(AsUser({"mate-screensaver-command", "--deactivate"}), MateEnv(), ToolLog()), 0);
  const std::chrono::milliseconds took = WaitForNoProcess(Saver(), std::chrono::seconds(5));
  EXPECT_TRUE(ProcessesRunning(Saver()).empty()) << "the player outlived the deactivation";
  EXPECT_LE(took.count(), 2000) << "the player took " << took.count() << " ms to end";
  EXPECT_EQ(TempFoldersOf("/tmp", players), 0) << "a temporary folder was left behind";
}

// xsecurelock runs the saver that XSECURELOCK_SAVER names (here the user's
// installed copy) in each monitor's window; when xsecurelock ends, so does
// the saver, and its temporary folder goes with it.
class XsecurelockOnXvfb : public DaemonOnXvfb {
 protected:
  std::vector<std::string> DaemonPrograms() const override { return {"xsecurelock"}; }
};

TEST_F(XsecurelockOnXvfb, ShowsTheInstalledSaverAndEndsWithIt) {
  const std::string saver = MakeSaver(ChangingPictures(), std::string(kSaverName) + ".scr");
  const std::string log = (dir_ / "tool.log").string();
  ASSERT_EQ(RunToEnd(AsUser({GLIMMERBOX_TOOL_PATH, "install", saver}), UserEnv(), log), 0) << Slurp(log);
  std::vector<std::string> env = UserEnv();
  env.push_back("XSECURELOCK_SAVER=" + Installed());
  env.push_back("XSECURELOCK_NO_COMPOSITE=1");
  const std::string daemonLog = (dir_ / "daemon.err").string();
  daemon_ = std::make_unique<Child>(AsUser({"xsecurelock"}), env, daemonLog, (dir_ / "daemon.log").string());
  ExpectSlideshowOnEachMonitor({{0, 0, 1280, 720}}, 1280, 720);
  if (HasFatalFailure()) return;
  const std::set<pid_t> players = ProcessesRunning(Installed());
  ASSERT_EQ(players.size(), 1u);
  ASSERT_EQ(PlayerTempFolders(dir_ / "tmp"), 1);

  daemon_->Stop();
  EXPECT_FALSE(daemon_->Running());
  WaitForNoProcess(Installed(), std::chrono::seconds(5));
  EXPECT_TRUE(ProcessesRunning(Installed()).empty()) << "the player outlived xsecurelock";
  EXPECT_EQ(PlayerTempFolders(dir_ / "tmp"), 0) << "a temporary folder was left behind";
}

#endif

}  // namespace
}  // namespace glimmer::testing
