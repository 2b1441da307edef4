// The real player as the full-screen saver of a Wayland session: under a
// headless sway with two outputs (the first at scale 2), and under a
// headless weston. The test starts the compositor; the player finds it
// through WAYLAND_DISPLAY alone (no X server).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QLibraryInfo>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "AppFixture.h"
#include "PlayerOnXvfb.h"
#include "WaylandSupport.h"
#include "app/ScreenSaver.h"
#include "platform/SqliteRegistryStore.h"
#include "slides/Fitting.h"

namespace glimmer::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCompositorUser = "glimmerbox-wl";
// Both outputs have 1920 x 1080 pixels: the first counts 960 x 540 units at
// scale 2, the second 1920 x 1080 at scale 1. A screen of that size is
// large enough for its memory to be shared with the compositor.
constexpr int kPixelsW = 1920;
constexpr int kPixelsH = 1080;

// Picture i: a checkerboard of single pixels in two colours. Drawn at the
// output's own resolution it comes back pixel for pixel; drawn in units and
// scaled by the compositor its squares would be 2 x 2.
Pixel Checker(int i, int x, int y) { return ((x + y) & 1) != 0 ? Palette(i) : Palette(i + 3); }

PackageContent CheckerPackage() {
  PackageContent c = PicturePackage(0);
  c.Trailer.Seconds = 1;
  c.Trailer.Stretch = kFitNone;
  for (int i = 0; i < 3; ++i) {
    Bitmap32 b(kPixelsW, kPixelsH);
    for (int y = 0; y < kPixelsH; ++y)
      for (int x = 0; x < kPixelsW; ++x) b.Set(x, y, Checker(i, x, y));
    ImageItem item;
    item.Entry.Ext = ExtField::Of(".png");
    item.Data = EncodePng(b);
    c.Images.push_back(item);
  }
  return c;
}

bool Same(Pixel a, Pixel b) { return (a & 0xFFFFFFu) == (b & 0xFFFFFFu); }

// Which picture fills the shot pixel for pixel, or -1.
int PictureIn(const Bitmap32& shot) {
  if (!shot.HasSize(kPixelsW, kPixelsH)) return -1;
  for (int i = 0; i < 3; ++i) {
    bool all = true;
    for (int y = 0; y + 1 < kPixelsH && all; y += 37)
      for (int x = 0; x + 1 < kPixelsW && all; x += 53)
        all = Same(shot.At(x, y), Checker(i, x, y)) && Same(shot.At(x + 1, y), Checker(i, x + 1, y)) &&
              Same(shot.At(x, y + 1), Checker(i, x, y + 1));
    if (all && Same(shot.At(kPixelsW - 1, kPixelsH - 1), Checker(i, kPixelsW - 1, kPixelsH - 1))) return i;
  }
  return -1;
}

std::string Describe(const Bitmap32& shot) {
  if (shot.Empty()) return "no screenshot";
  char text[96];
  std::snprintf(text, sizeof text, "%dx%d, corner %08X, centre %08X", shot.Width(), shot.Height(), shot.At(0, 0),
                shot.At(shot.Width() / 2, shot.Height() / 2));
  return text;
}

bool QtWaylandInstalled() {
  const fs::path plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
  return fs::exists(plugins / "platforms" / "libqwayland-generic.so");
}

class PlayerOnWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QtWaylandInstalled()) GTEST_SKIP() << "Qt's Wayland platform is not installed (scripts/setup installs qt6-wayland)";
    user_ = UnprivilegedUser(kCompositorUser);
    if (!user_.Problem.empty()) GTEST_SKIP() << user_.Problem << " for the compositor";
    // Short: sway's socket path must fit a socket address.
    static int count = 0;
    dir_ = fs::temp_directory_path() / ("glimmer-wl-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "home");
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ASSERT_TRUE(user_.Own((dir_ / "home").string()));
    fs::permissions(dir_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
  }
  void TearDown() override {
    player_.reset();
    compositor_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The compositor's variables, the user's folders, and no X server.
  std::vector<std::string> PlayerEnv() const {
    std::vector<std::string> env = compositor_->Env();
    const fs::path home = dir_ / "home";
    for (std::string e : {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                          "XDG_DATA_HOME=" + (home / "data").string(), "TMPDIR=" + (dir_ / "tmp").string(),
                          "GLIMMER_FRAME_LOG=" + FrameLogPath().string(), std::string("DISPLAY=")})
      env.push_back(e);
    return env;
  }
  void StartSaver(const PackageContent& content = CheckerPackage()) {
    const std::string saver = (dir_ / "show.scr").string();
    WriteSaver(GLIMMER_PLAYER_PATH, saver, WritePackage(content));
    fs::permissions(saver, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    player_ = std::make_unique<Child>(user_.AsUser({saver, "/s"}), PlayerEnv(), (dir_ / "player.err").string());
  }
  std::string PlayerLog() const { return Slurp((dir_ / "player.err").string()); }
  fs::path FrameLogPath() const { return dir_ / "home" / "frames.log"; }
  std::string FrameLogTail(size_t lines) const {
    const std::string log = Slurp(FrameLogPath().string());
    size_t at = log.size();
    for (size_t n = 0; n <= lines && at > 0; ++n) at = log.rfind('\n', at - 1);
    return at == std::string::npos ? log : log.substr(at + 1);
  }

  // The transitions' frames reached the compositor from the screen's own
  // memory (wl_shm), none by a copy through Qt's buffers once that path was
  // up: a frame that comes before the window's surface exists (a loaded
  // machine maps it late) is copied, as the presenter's fallback says.
  void ExpectFramesFromMemory() const {
    const std::string log = Slurp(FrameLogPath().string());
    int shared = 0, copied = 0;
    for (size_t at = 0; at < log.size();) {
      const size_t end = std::min(log.find('\n', at), log.size());
      const std::string_view line(log.data() + at, end - at);
      shared += line.starts_with("shared ") ? 1 : 0;
      copied += shared > 0 && line.starts_with("present ") ? 1 : 0;
      at = end + 1;
    }
    EXPECT_GT(shared, 0) << "no frame was shown from the screen's memory";
    EXPECT_EQ(copied, 0) << "frames were copied through Qt after the shared path was up";
  }

  // The player ends by itself within the time, with status 0 and its
  // temporary folder removed.
  void ExpectCleanEnd(const char* cause) {
    ASSERT_TRUE(player_->WaitExit(std::chrono::seconds(10)))
        << cause << " did not end the saver\n" << PlayerLog() << "frame log, last lines:\n" << FrameLogTail(40);
    EXPECT_EQ(player_->ExitCode(), 0) << cause << "\n" << PlayerLog();
    EXPECT_EQ(PlayerTempFolders(dir_ / "tmp"), 0) << cause << ": a temporary folder was left behind";
  }

  TestUser user_;
  fs::path dir_;
  std::unique_ptr<HeadlessCompositor> compositor_;
  std::unique_ptr<Child> player_;
};

class PlayerOnSway : public PlayerOnWayland {
 protected:
  void SetUp() override {
    for (const char* program : {"sway", "swaymsg", "grim", "wtype"})
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed (scripts/setup installs it)";
    PlayerOnWayland::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto sway = std::make_unique<HeadlessSway>(dir_ / "sway", user_,
                                               "output HEADLESS-1 mode 1920x1080 position 0 0 scale 2\n"
                                               "output HEADLESS-2 mode 1920x1080 position 960 0 scale 1\n"
                                               "default_border none\n");
    sway_ = sway.get();
    compositor_ = std::move(sway);
    ASSERT_TRUE(sway_->Ok()) << "sway did not start\n" << sway_->Log();
    ASSERT_TRUE(sway_->Message({"create_output"})) << sway_->Log();
    const auto end = SteadyClock::now() + std::chrono::seconds(10);
    while (sway_->OutputCount() < 2 && SteadyClock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(sway_->OutputCount(), 2) << sway_->Log();
  }

  // What each output shows: the picture filling it, or -1.
  std::vector<int> Shown() const {
    return {PictureIn(sway_->Shot("HEADLESS-1", 2)), PictureIn(sway_->Shot("HEADLESS-2", 1))};
  }
  // Waits until both outputs show a picture filling them at their pixels,
  // then until each has changed to another.
  void ExpectSlideshowOnBothOutputs() {
    std::vector<int> first;
    const auto end = SteadyClock::now() + Patient(std::chrono::seconds(30));
    do {
      first = Shown();
    } while ((first[0] < 0 || first[1] < 0) && player_->Running() && SteadyClock::now() < end);
    ASSERT_TRUE(first[0] >= 0 && first[1] >= 0)
        << "the outputs do not show the pictures at their pixels: " << Describe(sway_->Shot("HEADLESS-1", 2)) << "; "
        << Describe(sway_->Shot("HEADLESS-2", 1)) << "\n"
        << PlayerLog();
    std::vector<bool> changed{false, false};
    const auto later = SteadyClock::now() + Patient(std::chrono::seconds(30));
    while (!(changed[0] && changed[1]) && player_->Running() && SteadyClock::now() < later) {
      const std::vector<int> now = Shown();
      for (size_t k = 0; k < 2; ++k)
        if (now[k] >= 0 && now[k] != first[k]) changed[k] = true;
    }
    EXPECT_TRUE(changed[0]) << "the first output kept its picture";
    EXPECT_TRUE(changed[1]) << "the second output kept its picture";
  }

  // wtype typing text. Each wtype is a new keyboard of the seat, and the
  // keys it sends at once after sway has announced it to the window are
  // lost (on a loaded machine a single key was): it waits a little first. A
  // real keyboard stays.
  static std::vector<std::string> Typing(const std::string& text) { return {"wtype", "-s", "500", text}; }

  HeadlessSway* sway_ = nullptr;
};

TEST_F(PlayerOnSway, SlideshowOnBothOutputsAtTheirPixelsEndsOnAKey) {
  StartSaver();
  ExpectSlideshowOnBothOutputs();
  if (HasFatalFailure()) return;
  ExpectFramesFromMemory();
  ASSERT_TRUE(player_->Running()) << PlayerLog();
  EXPECT_EQ(RunToEnd(Typing("a"), compositor_->Env()), 0);
  ExpectCleanEnd("a key");
}

// A desktop start, whose screen copy Wayland refuses, begins from black and
// goes on to the pictures.
TEST_F(PlayerOnSway, SigtermEndsItCleanlyAfterADesktopStart) {
  PackageContent content = CheckerPackage();
  content.Trailer.DesktopStart = 1;
  StartSaver(content);
  const auto end = SteadyClock::now() + Patient(std::chrono::seconds(30));
  while (PictureIn(sway_->Shot("HEADLESS-1", 2)) < 0 && player_->Running() && SteadyClock::now() < end) {
  }
  ASSERT_TRUE(player_->Running()) << PlayerLog();
  ASSERT_EQ(kill(player_->Pid(), SIGTERM), 0);
  ExpectCleanEnd("SIGTERM");
}

// The test user's password for one test: a random one set with chpasswd
// (the test is root), locked again afterwards.
class UserPassword {
 public:
  explicit UserPassword(const char* user) : user_(user) {
    if (geteuid() != 0) return;
    std::random_device random;
    std::string word;
    for (int i = 0; i < 20; ++i) word += static_cast<char>('a' + random() % 26);
    FILE* in = popen("chpasswd", "w");
    if (in == nullptr) return;
    std::fprintf(in, "%s:%s\n", user, word.c_str());
    if (pclose(in) == 0) word_ = word;
  }
  ~UserPassword() {
    if (!word_.empty()) RunToEnd({"usermod", "-p", "!", user_}, {});
  }
  UserPassword(const UserPassword&) = delete;
  UserPassword& operator=(const UserPassword&) = delete;
  // Empty when it could not be set.
  const std::string& Word() const { return word_; }

 private:
  std::string user_;
  std::string word_;
};

class PasswordOnSway : public PlayerOnSway {
 protected:
  void SetUp() override {
    PlayerOnSway::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path config = dir_ / "home" / "config";
    {
      SqliteRegistryStore store((config / "glimmerbox" / "registry.sqlite").string());
      store.WriteInteger(kDesktopKey, "ScreenSaveUsePassword", 1);
    }
    ASSERT_TRUE(user_.Own((dir_ / "home").string()));
  }

  // Starts the saver with a long time per picture, waits for the first
  // picture on the main output (no transition runs for seconds after it, so
  // the key ends no transition and the typing that follows goes to the
  // prompt), and asks for the end with a key.
  void StartAndAsk() {
    PackageContent content = CheckerPackage();
    content.Trailer.Seconds = 8;
    StartSaver(content);
    const auto end = SteadyClock::now() + Patient(std::chrono::seconds(30));
    while (PictureIn(sway_->Shot("HEADLESS-1", 2)) < 0 && player_->Running() && SteadyClock::now() < end) {
    }
    ASSERT_GE(PictureIn(sway_->Shot("HEADLESS-1", 2)), 0) << PlayerLog();
    before_ = {sway_->Shot("HEADLESS-1", 2), sway_->Shot("HEADLESS-2", 1)};
    ASSERT_EQ(RunToEnd(Typing("a"), compositor_->Env()), 0);
  }

  // Types a wrong password into the prompt and waits until it is refused:
  // the saver runs on, with the prompt over its window.
  void TypeAWrongPassword() {
    ASSERT_EQ(RunToEnd(TypingLine("not-the-password"), compositor_->Env()), 0);
    const auto end = SteadyClock::now() + Patient(std::chrono::seconds(30));
    while (PlayerLog().find("the password was refused") == std::string::npos && player_->Running() &&
           SteadyClock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(player_->Running()) << "a wrong password ended the saver\n" << PlayerLog();
    ASSERT_NE(PlayerLog().find("the password was refused"), std::string::npos)
        << "the typed password was not checked\n" << PlayerLog();
    // The slideshow stands still meanwhile: one output keeps its picture
    // at the edges and shows the prompt in the middle.
    const std::vector<Bitmap32> now{sway_->Shot("HEADLESS-1", 2), sway_->Shot("HEADLESS-2", 1)};
    bool prompt = false;
    for (size_t k = 0; k < now.size(); ++k) {
      const Bitmap32& a = now[k];
      const Bitmap32& b = before_[k];
      if (!a.HasSize(kPixelsW, kPixelsH) || !b.HasSize(kPixelsW, kPixelsH)) continue;
      prompt = prompt || (Same(a.At(0, 0), b.At(0, 0)) && Same(a.At(kPixelsW - 1, kPixelsH - 1), b.At(kPixelsW - 1, kPixelsH - 1)) &&
                          !Same(a.At(kPixelsW / 2, kPixelsH / 2), b.At(kPixelsW / 2, kPixelsH / 2)));
    }
    EXPECT_TRUE(prompt) << "the prompt is not on screen: " << Describe(now[0]) << "; " << Describe(now[1]);
  }

  // Typing text and Return.
  static std::vector<std::string> TypingLine(const std::string& text) {
    std::vector<std::string> command = Typing(text);
    command.insert(command.end(), {"-k", "Return"});
    return command;
  }

  std::vector<Bitmap32> before_;
};

// A key brings up the password prompt inside the full-screen window that
// has the keyboard (no click needed); what is typed goes into it, a wrong
// password is refused there, and the daemon's signal still ends the saver
// cleanly while the prompt is open.
TEST_F(PasswordOnSway, AWrongPasswordKeepsTheSaverAndSigtermStillEndsIt) {
  StartAndAsk();
  if (HasFatalFailure()) return;
  TypeAWrongPassword();
  if (HasFatalFailure()) return;
  ASSERT_EQ(kill(player_->Pid(), SIGTERM), 0);
  ExpectCleanEnd("SIGTERM with the password prompt open");
}

// After a wrong password the prompt asks again, and the user's own
// password then ends the saver.
TEST_F(PasswordOnSway, TheRightPasswordAfterAWrongOneEndsIt) {
  UserPassword password(kCompositorUser);
  if (password.Word().empty()) GTEST_SKIP() << "the test user's password can be set only by root";
  StartAndAsk();
  if (HasFatalFailure()) return;
  TypeAWrongPassword();
  if (HasFatalFailure()) return;
  ASSERT_EQ(RunToEnd(TypingLine(password.Word()), compositor_->Env()), 0);
  ExpectCleanEnd("the right password");
}

#ifdef GLIMMER_HAVE_WAYLAND_CLIENT

// Pointer input comes from a virtual pointer, there before the saver as a
// mouse would be: small moves within the threshold keep the saver running
// (the slideshow goes on after them, with the pointer hidden), a longer one
// or a click ends it. A Wayland client learns where the pointer is only from
// its events, so the moves count from the first one seen.
TEST_F(PlayerOnSway, PointerMovesPastTheThresholdAndClicksEndIt) {
  VirtualPointer pointer(*compositor_);
  ASSERT_TRUE(pointer.Ok()) << "sway offers no virtual pointer";
  pointer.Move(100, 100);
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "click" : "move");
    StartSaver();
    std::vector<int> before;
    const auto end = SteadyClock::now() + Patient(std::chrono::seconds(30));
    do {
      before = Shown();
    } while ((before[0] < 0 || before[1] < 0) && player_->Running() && SteadyClock::now() < end);
    ASSERT_TRUE(before[0] >= 0 && before[1] >= 0) << PlayerLog();
    pointer.Move(2, 1);
    pointer.Move(2, 1);
    // The slideshow moves on after the small move: the player has seen it.
    const auto later = SteadyClock::now() + Patient(std::chrono::seconds(30));
    bool movedOn = false;
    while (!movedOn && player_->Running() && SteadyClock::now() < later) {
      const std::vector<int> now = Shown();
      movedOn = (now[0] >= 0 && now[0] != before[0]) || (now[1] >= 0 && now[1] != before[1]);
    }
    ASSERT_TRUE(player_->Running()) << "a move within the threshold ended the saver\n" << PlayerLog();
    ASSERT_TRUE(movedOn) << "the slideshow stopped: " << Describe(sway_->Shot("HEADLESS-1", 2)) << "; "
                         << Describe(sway_->Shot("HEADLESS-2", 1));
    if (click) {
      pointer.Click();
    } else {
      // Two steps, as a hand moves on: a busy main thread gets the small
      // moves and the first step merged into one motion, whose position
      // then becomes the first one seen.
      pointer.Move(40, 30);
      pointer.Move(40, 30);
    }
    ExpectCleanEnd(click ? "a click" : "a move past the threshold");
    if (HasFatalFailure()) return;
    player_.reset();
  }
}

#endif

class PlayerOnWeston : public PlayerOnWayland {
 protected:
  void SetUp() override {
    for (const char* program : {"weston", "weston-screenshooter"})
      if (!OnPath(program)) GTEST_SKIP() << program << " is not installed (scripts/setup installs weston)";
    PlayerOnWayland::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    compositor_ = std::make_unique<HeadlessWeston>(dir_ / "weston", user_, kPixelsW, kPixelsH);
    ASSERT_TRUE(compositor_->Ok()) << "weston did not start\n" << compositor_->Log();
  }
};

TEST_F(PlayerOnWeston, ComesUpFullScreenAndEndsOnSigterm) {
  auto* weston = static_cast<HeadlessWeston*>(compositor_.get());
  StartSaver();
  int shown = -1;
  const auto end = SteadyClock::now() + Patient(std::chrono::seconds(30));
  while (shown < 0 && player_->Running() && SteadyClock::now() < end) shown = PictureIn(weston->Shot());
  ASSERT_GE(shown, 0) << "the output is not covered by a picture: " << Describe(weston->Shot()) << "\n"
                      << PlayerLog() << compositor_->Log();
  // Then the next picture, brought by a transition.
  int next = shown;
  const auto later = SteadyClock::now() + Patient(std::chrono::seconds(30));
  while ((next < 0 || next == shown) && player_->Running() && SteadyClock::now() < later) next = PictureIn(weston->Shot());
  EXPECT_TRUE(next >= 0 && next != shown) << "the picture did not change: " << Describe(weston->Shot());
  ExpectFramesFromMemory();
  ASSERT_EQ(kill(player_->Pid(), SIGTERM), 0);
  ExpectCleanEnd("SIGTERM");
}

}  // namespace
}  // namespace glimmer::testing
