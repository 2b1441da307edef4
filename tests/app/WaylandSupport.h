// Headless Wayland compositors for the tests that run the real player on
// Wayland: sway (outputs made on demand, screenshots with grim) and weston.
// Both run as the test's unprivileged user where the test is root, and get
// a runtime folder of their own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "XvfbSupport.h"
#include "gfx/Bitmap32.h"

struct wl_display;
struct wl_proxy;

namespace glimmer::testing {

class HeadlessCompositor {
 public:
  virtual ~HeadlessCompositor();
  bool Ok() const { return !display_.empty(); }
  // The variables a client needs to connect.
  virtual std::vector<std::string> Env() const;
  // The socket clients connect to.
  std::filesystem::path Socket() const { return run_ / display_; }
  // What the compositor said on stderr (for failure messages).
  std::string Log() const;

 protected:
  // Starts argv (run as user) with extraEnv; Ok() once its socket answers.
  HeadlessCompositor(const std::filesystem::path& dir, const TestUser& user, const std::vector<std::string>& argv,
                     const std::vector<std::string>& extraEnv);
  // Waits for the socket name the compositor makes in the runtime folder.
  bool WaitForSocket();
  std::filesystem::path dir_;
  std::filesystem::path run_;
  std::string display_;  // WAYLAND_DISPLAY
  std::unique_ptr<Child> server_;
};

class HeadlessSway final : public HeadlessCompositor {
 public:
  // config: the lines of sway's configuration file.
  HeadlessSway(const std::filesystem::path& dir, const TestUser& user, const std::string& config);
  std::vector<std::string> Env() const override;
  // Runs swaymsg with the arguments; true when it succeeded.
  bool Message(const std::vector<std::string>& args) const;
  // How many outputs sway has now.
  int OutputCount() const;
  // Whether a window titled title is in sway's tree.
  bool HasView(const std::string& title) const;
  // The output's pixels at the given scale (its own), from grim; empty when
  // grim fails.
  Bitmap32 Shot(const std::string& output, int scale) const;

 private:
  std::string ipc_;  // SWAYSOCK
};

class HeadlessWeston final : public HeadlessCompositor {
 public:
  // One output of width x height; --debug lets weston-screenshooter read it.
  HeadlessWeston(const std::filesystem::path& dir, const TestUser& user, int width, int height);
  // The output's pixels, from weston-screenshooter; empty when it fails.
  Bitmap32 Shot() const;
};

#ifdef GLIMMER_HAVE_WAYLAND_CLIENT

// A pointer device of the compositor's seat made through the
// zwlr_virtual_pointer_v1 protocol: a headless sway has no input devices, so
// its seat offers clients no pointer until one exists.
class VirtualPointer {
 public:
  explicit VirtualPointer(const HeadlessCompositor& compositor);
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;
  bool Ok() const { return pointer_ != nullptr; }
  void Move(double dx, double dy);
  // Presses and releases a button (BTN_LEFT by default).
  void Click(uint32_t button = 0x110);

 private:
  void Frame();
  wl_display* display_ = nullptr;
  wl_proxy* seat_ = nullptr;
  wl_proxy* manager_ = nullptr;
  wl_proxy* pointer_ = nullptr;
  uint32_t time_ = 1;
};

#endif

}  // namespace glimmer::testing
