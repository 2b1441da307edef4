/*
 * Starts a headless sway or weston in a private runtime folder, waits until it can be reached, and
 * lets tests query it, photograph its output and move a pointer in it. The base class launches the
 * process and finds its socket; the name it stores in display_ is what Ok(), Env() and Socket()
 * work from, so an empty name means failure. Queries and screenshots run command line tools with
 * Env() and read the files they leave. VirtualPointer instead connects as a Wayland client of its
 * own and speaks the pointer protocol through hand-written interface tables.
 */
#include "WaylandSupport.h"

#include <sys/stat.h>
#ifdef GLIMMER_HAVE_WAYLAND_CLIENT
#include <wayland-client.h>
#endif

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "gfx/ImageCodec.h"

namespace glimmer::testing {

namespace fs = std::filesystem;

namespace {

// An empty file and one that does not decode both give an empty bitmap, so callers have a single
// failure value to check and no exception to catch.
Bitmap32 DecodeShot(const fs::path& path) {
  const std::string bytes = Slurp(path.string());
  if (bytes.empty()) return Bitmap32();
  try {
    return DecodePicture(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), ".png");
  } catch (const std::exception&) {
    return Bitmap32();
  }
}

}  // namespace

// Returning early when the folder can't be handed over leaves server_ null. WaitForSocket then
// gives up at once, and Ok() stays false. The folder is open to its owner alone, as
// XDG_RUNTIME_DIR is required to be.
HeadlessCompositor::HeadlessCompositor(const fs::path& dir, const TestUser& user, const std::vector<std::string>& argv,
                                       const std::vector<std::string>& extraEnv)
    : dir_(dir), run_(dir / "run") {
  fs::create_directories(run_);
  fs::permissions(run_, fs::perms::owner_all);
  if (!user.Own(run_.string())) return;
  std::vector<std::string> env{"XDG_RUNTIME_DIR=" + run_.string(), "HOME=" + dir.string(), "WAYLAND_DISPLAY=",
                               "DISPLAY="};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  server_ = std::make_unique<Child>(user.AsUser(argv), env, (dir / "compositor.err").string(),
                                    (dir / "compositor.log").string());
}

HeadlessCompositor::~HeadlessCompositor() {
  if (server_) server_->Stop();
}

std::vector<std::string> HeadlessCompositor::Env() const {
  return {"XDG_RUNTIME_DIR=" + run_.string(), "WAYLAND_DISPLAY=" + display_};
}

std::string HeadlessCompositor::Log() const { return Slurp((dir_ / "compositor.err").string()); }

bool HeadlessCompositor::WaitForSocket() {
  const auto end = SteadyClock::now() + std::chrono::seconds(20);
  // Ends early when the compositor exits, so a failed start does not cost the full 20 seconds.
  while (server_ && server_->Running() && SteadyClock::now() < end) {
    for (const auto& entry : fs::directory_iterator(run_)) {
      const std::string name = entry.path().filename().string();
      // The socket test matters because libwayland also puts a lock file, such as wayland-1.lock,
      // beside the socket wayland-1.
      if (name.rfind("wayland-", 0) == 0 && entry.is_socket()) {
        display_ = name;
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

namespace {

// The configuration file, written before sway starts and readable by it.
std::string SwayConfig(const fs::path& dir, const TestUser& user, const std::string& config) {
  // Runs while the base constructor's arguments are being built, before that constructor creates
  // any folder, so dir may not exist yet.
  fs::create_directories(dir);
  const fs::path path = dir / "sway.conf";
  std::ofstream(path) << config;
  user.Own(path.string());
  return path.string();
}

}  // namespace

// noscanout: a full-screen window of one surface is otherwise handed to the
// headless output as it is, and grim's copy of that output then keeps
// showing the last frame sway composed itself.
HeadlessSway::HeadlessSway(const fs::path& dir, const TestUser& user, const std::string& config)
    : HeadlessCompositor(dir, user, {"sway", "-D", "noscanout", "-c", SwayConfig(dir, user, config)},
                         {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}) {
  if (!WaitForSocket()) return;
  // One 20 second limit covers both finding the IPC socket and getting the first answer on it. The
  // socket can exist before sway replies, hence the get_version calls. If the last try fails too,
  // clearing display_ turns Ok() false.
  const auto end = SteadyClock::now() + std::chrono::seconds(20);
  while (ipc_.empty() && SteadyClock::now() < end) {
    for (const auto& entry : fs::directory_iterator(run_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("sway-ipc.", 0) == 0 && entry.is_socket()) ipc_ = entry.path().string();
    }
    if (ipc_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  while (SteadyClock::now() < end && !Message({"-t", "get_version"}))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!Message({"-t", "get_version"})) display_.clear();
}

std::vector<std::string> HeadlessSway::Env() const {
  std::vector<std::string> env = HeadlessCompositor::Env();
  env.push_back("SWAYSOCK=" + ipc_);
  return env;
}

// Each call writes its output to the same swaymsg.out, so OutputCount and HasView read that file
// before another message is sent.
bool HeadlessSway::Message(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"swaymsg"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunToEnd(argv, Env(), (dir_ / "swaymsg.out").string()) == 0;
}

int HeadlessSway::OutputCount() const {
  if (!Message({"-t", "get_outputs", "-r"})) return 0;
  const std::string text = Slurp((dir_ / "swaymsg.out").string());
  int count = 0;
  // Counts quoted names that begin with HEADLESS-, the names wlroots gives its headless outputs:
  // HEADLESS-1 and HEADLESS-2 give 2.
  for (size_t at = text.find("\"HEADLESS-"); at != std::string::npos; at = text.find("\"HEADLESS-", at + 1)) ++count;
  return count;
}

bool HeadlessSway::HasView(const std::string& title) const {
  if (!Message({"-t", "get_tree", "-r"})) return false;
  // A plain text search in the JSON, so title has to match in full and be free of characters that
  // JSON escapes.
  return Slurp((dir_ / "swaymsg.out").string()).find("\"name\": \"" + title + "\"") != std::string::npos;
}

Bitmap32 HeadlessSway::Shot(const std::string& output, int scale) const {
  const fs::path path = dir_ / ("shot-" + output + ".png");
  // Without this, a picture from an earlier call could be taken for the new one.
  fs::remove(path);
  if (RunToEnd({"grim", "-s", std::to_string(scale), "-o", output, path.string()}, Env()) != 0) return Bitmap32();
  return DecodeShot(path);
}

HeadlessWeston::HeadlessWeston(const fs::path& dir, const TestUser& user, int width, int height)
    : HeadlessCompositor(dir, user,
                         {"weston", "--backend=headless-backend.so", "--use-pixman", "--debug", "--idle-time=0",
                          "--width=" + std::to_string(width), "--height=" + std::to_string(height)},
                         {}) {
  WaitForSocket();
}

Bitmap32 HeadlessWeston::Shot() const {
  // The screenshooter writes wayland-screenshot-*.png into its working
  // folder: run it in a folder of its own.
  const fs::path folder = dir_ / "shots";
  // Emptied first, so that the first entry found afterwards is the picture just taken.
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> env = Env();
  // The folder stands in single quotes, so its path must not contain one. With exec, the exit
  // status is that of weston-screenshooter itself.
  const std::string script = "cd '" + folder.string() + "' && exec weston-screenshooter";
  if (RunToEnd({"sh", "-c", script}, env) != 0) return Bitmap32();
  for (const auto& entry : fs::directory_iterator(folder)) return DecodeShot(entry.path());
  return Bitmap32();
}

#ifdef GLIMMER_HAVE_WAYLAND_CLIENT

// The protocol's two interfaces, written from its description
// (wlr-virtual-pointer-unstable-v1, version 1 requests; no events).
namespace {

// libwayland reads one type entry per argument; null means that no interface is attached. Five
// entries are enough for the longest request using this table, motion_absolute.
const wl_interface* const kNoTypes[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};

// A request's position is its opcode on the wire, so the order must stay and PointerRequest must
// agree with it: button is entry 2, frame 4, destroy 8. In the signatures u is unsigned, i signed,
// f fixed point, o an object, n a new object, and ? allows null for the next argument.
const wl_message kPointerRequests[] = {
    {"motion", "uff", const_cast<const wl_interface**>(kNoTypes)},
    {"motion_absolute", "uuuuu", const_cast<const wl_interface**>(kNoTypes)},
    {"button", "uuu", const_cast<const wl_interface**>(kNoTypes)},
    {"axis", "uuf", const_cast<const wl_interface**>(kNoTypes)},
    {"frame", "", const_cast<const wl_interface**>(kNoTypes)},
    {"axis_source", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"axis_stop", "uu", const_cast<const wl_interface**>(kNoTypes)},
    {"axis_discrete", "uufi", const_cast<const wl_interface**>(kNoTypes)},
    {"destroy", "", const_cast<const wl_interface**>(kNoTypes)},
};
const wl_interface kPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};

const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kPointerInterface};
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", const_cast<const wl_interface**>(kNoTypes)},
};
const wl_interface kManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

enum PointerRequest : uint32_t { kMotion = 0, kButton = 2, kFrame = 4, kDestroy = 8 };

// Registry names of the two globals; 0 stands for not announced.
struct Globals {
  uint32_t Seat = 0;
  uint32_t Manager = 0;
};

void OnGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, "wl_seat") == 0 && globals->Seat == 0) globals->Seat = name;
  if (std::strcmp(interface, kManagerInterface.name) == 0) globals->Manager = name;
}
// Must exist although it does nothing: libwayland aborts when an event arrives for a null listener
// entry.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

VirtualPointer::VirtualPointer(const HeadlessCompositor& compositor) {
  display_ = wl_display_connect(compositor.Socket().c_str());
  if (display_ == nullptr) return;
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display_);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  // The announcements arrive during this round trip, so both names are known, or known to be
  // absent, when it returns.
  wl_display_roundtrip(display_);
  if (globals.Seat != 0 && globals.Manager != 0) {
    seat_ = static_cast<wl_proxy*>(wl_registry_bind(registry, globals.Seat, &wl_seat_interface, 1));
    manager_ = static_cast<wl_proxy*>(wl_registry_bind(registry, globals.Manager, &kManagerInterface, 1));
    // Opcode 0 is create_virtual_pointer. The null fills the place of the new object's id, which
    // libwayland supplies.
    pointer_ = wl_proxy_marshal_constructor(manager_, 0, &kPointerInterface, seat_, nullptr);
    wl_display_roundtrip(display_);
  }
  // Globals is a local, so the registry that holds its address must go before the constructor
  // returns.
  wl_registry_destroy(registry);
}

VirtualPointer::~VirtualPointer() {
  if (pointer_ != nullptr) {
    wl_proxy_marshal(pointer_, kDestroy);
    wl_proxy_destroy(pointer_);
  }
  if (manager_ != nullptr) wl_proxy_destroy(manager_);
  if (seat_ != nullptr) wl_proxy_destroy(seat_);
  if (display_ != nullptr) {
    // Makes sure the destroy request has reached the compositor before the connection closes.
    wl_display_roundtrip(display_);
    wl_display_disconnect(display_);
  }
}

void VirtualPointer::Move(double dx, double dy) {
  if (!Ok()) return;
  // time_ is a counter in place of a clock, so timestamps simply rise by one. Distances go out in
  // 24.8 fixed point: 1.5 is sent as 384.
  wl_proxy_marshal(pointer_, kMotion, time_++, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
  Frame();
}

void VirtualPointer::Click(uint32_t button) {
  if (!Ok()) return;
  // State 1 is pressed and 0 released. Each gets its own frame, so clients see two separate steps.
  wl_proxy_marshal(pointer_, kButton, time_++, button, 1u);
  Frame();
  wl_proxy_marshal(pointer_, kButton, time_++, button, 0u);
  Frame();
}

void VirtualPointer::Frame() {
  // A frame closes the group of events sent before it. The round trip waits until the compositor
  // has handled them, so a test can look at the effect after Move or Click returns.
  wl_proxy_marshal(pointer_, kFrame);
  wl_display_roundtrip(display_);
}

#endif

}  // namespace glimmer::testing
