/*
 * Starts and watches the programs that the application tests run: child processes with a changed
 * environment, commands run under an unprivileged account, and a private Xvfb server with a
 * connection to it. The X server and the one-shot commands are themselves Child objects, so
 * starting, polling, killing and reaping happen in one place. Waits poll against a deadline
 * stretched by a build-time factor. X support is compiled in only with GLIMMER_HAVE_X11.
 */
#include "XvfbSupport.h"

#include <fcntl.h>
#include <pwd.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef GLIMMER_HAVE_X11
#include <X11/Xutil.h>
#endif

extern char** environ;

namespace glimmer::testing {

#ifndef GLIMMER_TEST_PATIENCE
#define GLIMMER_TEST_PATIENCE 1
#endif

// Child::WaitExit and WaitForScreen stretch their limit here themselves, so callers pass them the
// plain time. With a factor of 3, 5000 ms becomes 15000 ms.
std::chrono::milliseconds Patient(std::chrono::milliseconds limit) { return limit * GLIMMER_TEST_PATIENCE; }

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

std::vector<std::string> SanitizerOptions() {
  std::vector<std::string> options;
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) options.push_back(std::string(name) + "=" + value);
  return options;
}

// A file that cannot be opened reads as an empty string, so a log can be polled before its writer
// has created it.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
             const std::string& stderrPath, const std::string& stdoutPath) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    // Names are compared up to and including the equals sign: an extra "DISPLAY=" replaces an
    // inherited "DISPLAY=:0" but leaves "WAYLAND_DISPLAY=..." alone.
    for (const std::string& x : extraEnv)
      if (entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1)) replaced = true;
    // An inherited Qt platform choice is dropped even when nothing replaces it; the child gets one
    // only through extraEnv.
    if (!replaced && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(entry);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  // These arrays point into the strings of argv and env, so neither may change until the spawn has
  // returned.
  std::vector<char*> a, e;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdoutPath.empty())
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!stderrPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A failed spawn leaves -1, which Running() reports as not running and which keeps kill() from
  // being called with it.
  if (posix_spawnp(&pid_, a[0], &actions, nullptr, a.data(), e.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

Child::~Child() {
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void Child::Stop() {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  if (!WaitExit(std::chrono::milliseconds(5000))) kill(pid_, SIGKILL);
}

// Collects the exit status as soon as the process has ended. exited_ then blocks further waitpid
// and kill calls, since the system may give the number to another process.
bool Child::Running() {
  if (pid_ <= 0 || exited_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    exited_ = true;
    status_ = status;
    return false;
  }
  return true;
}

bool Child::WaitExit(std::chrono::milliseconds limit) {
  const auto end = SteadyClock::now() + Patient(limit);
  while (Running() && SteadyClock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !Running();
}

// Meaningful once Running() has returned false for a started child; death by a signal gives -1.
int Child::ExitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

// Gives -1 on a timeout too, and the Child's destructor then kills the program. Errors go to
// outputPath plus ".err".
int RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
             const std::string& outputPath) {
  Child child(argv, extraEnv, outputPath.empty() ? std::string() : outputPath + ".err", outputPath);
  if (!child.WaitExit(std::chrono::seconds(60))) return -1;
  return child.ExitCode();
}

std::vector<std::string> TestUser::AsUser(std::vector<std::string> argv) const {
  argv.insert(argv.begin(), RunAs.begin(), RunAs.end());
  return argv;
}

bool TestUser::Own(const std::string& path) const {
  if (RunAs.empty()) return true;
  namespace fs = std::filesystem;
  // lchown changes a symbolic link itself, not the file it points to.
  if (lchown(path.c_str(), Uid, Gid) != 0) return false;
  if (!fs::is_directory(path)) return true;
  for (const auto& entry : fs::recursive_directory_iterator(path))
    if (lchown(entry.path().c_str(), Uid, Gid) != 0) return false;
  return true;
}

TestUser UnprivilegedUser(const char* name) {
  TestUser user;
  // Without root, RunAs stays empty: AsUser() then leaves commands unchanged and Own() has nothing
  // to do.
  if (geteuid() != 0) return user;
  passwd* entry = getpwnam(name);
  if (entry == nullptr) {
    RunToEnd({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin", name},
             {});
    entry = getpwnam(name);  // another test may have made it meanwhile
  }
  if (entry == nullptr) {
    user.Problem = std::string("running as root and cannot create the user ") + name;
  } else if (!OnPath("setpriv")) {
    user.Problem = "running as root without setpriv to start programs as another user";
  } else {
    user.Uid = entry->pw_uid;
    user.Gid = entry->pw_gid;
    user.RunAs = {"setpriv", "--reuid=" + std::to_string(user.Uid), "--regid=" + std::to_string(user.Gid),
                  "--clear-groups", "--"};
  }
  return user;
}

#ifdef GLIMMER_HAVE_X11

VirtualDisplay::VirtualDisplay(int width, int height, const std::vector<std::string>& extra) {
  int fds[2];
  if (pipe(fds) != 0) return;
  std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-ac"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  server_ = std::make_unique<Child>(argv, std::vector<std::string>{});
  // With the parent's copy of the write end closed, a server that dies early gives end of file at
  // once instead of a ten-second wait.
  close(fds[1]);
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&pfd, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
}

VirtualDisplay::~VirtualDisplay() {
  // The connection goes first: Xlib by default exits the process when it finds its server gone.
  if (display_ != nullptr) XCloseDisplay(display_);
  if (server_) server_->Stop();  // a terminated server removes its lock file
}

namespace {
int IgnoreError(Display*, XErrorEvent*) { return 0; }
}  // namespace

Bitmap32 VirtualDisplay::Grab(Window window, int w, int h, int x, int y) {
  if (window == 0) window = DefaultRootWindow(display_);
  // Errors of earlier requests arrive here, while the caller's handler is still in place.
  XSync(display_, False);
  // The window may go away between the test's calls.
  auto previous = XSetErrorHandler(IgnoreError);
  XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  XSync(display_, False);
  XSetErrorHandler(previous);
  // A vanished window or an area outside it gives an empty bitmap, which WaitForScreen takes as
  // "not yet".
  if (image == nullptr) return Bitmap32();
  Bitmap32 out(w, h);
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px)
      out.Set(px, py, 0xFF000000u | (static_cast<uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFFu));
  XDestroyImage(image);
  return out;
}

bool WaitForScreen(VirtualDisplay& display, const std::function<bool(const Bitmap32&)>& pred,
                   std::chrono::milliseconds limit, Window window, int w, int h, int x, int y) {
  const auto end = SteadyClock::now() + Patient(limit);
  do {
    const Bitmap32 shot = display.Grab(window, w, h, x, y);
    if (!shot.Empty() && pred(shot)) return true;
    // Large grabs are costly and are spaced out; 100 x 100 pixels still counts as small and is
    // polled every millisecond to catch short-lived states.
    std::this_thread::sleep_for(std::chrono::milliseconds(w * h > 10000 ? 20 : 1));
  } while (SteadyClock::now() < end);
  return false;
}

#endif

}  // namespace glimmer::testing
