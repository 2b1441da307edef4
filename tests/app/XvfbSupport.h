// Child processes and a virtual X server (Xvfb) for the tests that run the
// real player, and the tool and screen-saver daemon beside it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Bitmap32.h"

#ifdef GLIMMER_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace glimmer::testing {

using SteadyClock = std::chrono::steady_clock;

// A deadline for the real player stretched by the build's factor: a
// sanitizer build (GLIMMER_TEST_PATIENCE) runs it several times slower.
std::chrono::milliseconds Patient(std::chrono::milliseconds limit);

bool OnPath(const std::string& program);
std::string Slurp(const std::string& path);
// The sanitizers' options of the test's own environment, as NAME=value: a
// child started with an environment of its own (env -i, as a daemon does)
// still gets the run's suppressions.
std::vector<std::string> SanitizerOptions();

// A child process with extra environment variables (QT_QPA_PLATFORM of the
// test itself is dropped). stderrPath/stdoutPath, when given, receive its
// output.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
        const std::string& stderrPath = {}, const std::string& stdoutPath = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Asks the process to end (SIGTERM) and waits for it, killing it after 5 s.
  void Stop();
  bool Running();
  // True when the process ended within the time (Patient).
  bool WaitExit(std::chrono::milliseconds limit);
  int ExitCode() const;
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// Runs a program to its end (at most 60 s); its exit code, -1 otherwise.
int RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
             const std::string& outputPath = {});

// Daemons and compositors that refuse to run as root (xscreensaver, sway)
// run, with the player, as an unprivileged user where the test is root.
struct TestUser {
  std::vector<std::string> RunAs;  // the command prefix; empty when not root
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::string Problem;  // why the user cannot be had; the test skips
  std::vector<std::string> AsUser(std::vector<std::string> argv) const;
  // Gives path and everything below it to the user (nothing when not root).
  bool Own(const std::string& path) const;
};
// The system user name, made when missing.
TestUser UnprivilegedUser(const char* name);

#ifdef GLIMMER_HAVE_X11

class VirtualDisplay {
 public:
  // Xvfb picks a free display number itself (-displayfd) and writes it to
  // the pipe: choosing one here would race with parallel tests and trip over
  // lock files that killed servers leave behind. Any client may connect
  // (-ac): the daemon tests run some as another user.
  explicit VirtualDisplay(int width = 1280, int height = 720, const std::vector<std::string>& extra = {});
  ~VirtualDisplay();
  bool Ok() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }
  Display* Dpy() { return display_; }

  // The pixels of a window (the root by default) as opaque pixels; an
  // empty bitmap when the window cannot be read.
  Bitmap32 Grab(Window window = 0, int w = 1280, int h = 720, int x = 0, int y = 0);

 private:
  std::string name_;
  std::unique_ptr<Child> server_;
  Display* display_ = nullptr;
};

// Polls pred over screenshots of a window area until it holds; false after
// the time (Patient).
bool WaitForScreen(VirtualDisplay& display, const std::function<bool(const Bitmap32&)>& pred,
                   std::chrono::milliseconds limit, Window window = 0, int w = 1280, int h = 720, int x = 0, int y = 0);

#endif

}  // namespace glimmer::testing
