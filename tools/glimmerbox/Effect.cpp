// glimmerbox effect: lists the transition effects, traces the publications of
// one effect run through the real driver, or renders it as an animation.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "gfx/ImageCodec.h"
#include "platform/VirtualClock.h"
#include "platform/Random.h"
#include "trans/Catalogue.h"
#include "trans/InlineInvoker.h"
#include "trans/RecordingTarget.h"
#include "trans/TraceObserver.h"
#include "trans/TransThread.h"

namespace glimmer::tool {
namespace {

constexpr const char* kName = "effect";
constexpr int kDelay = 9;  // the slideshow's frame period, in ms

constexpr const char* kHelp =
    "Usage:\n"
    "  glimmerbox effect list\n"
    "  glimmerbox effect trace N --size WxH --steps n [--seed S]\n"
    "  glimmerbox effect render N --size WxH --steps n [--from A --to B] [--seed S]\n"
    "                          [--delay-cs D] (-o OUT.gif | --frames DIR)\n"
    "\n"
    "list    one line per effect: number, name and family, separated by tabs.\n"
    "trace   runs effect N (0 = plain copy; outside 0..116 = random) through the\n"
    "        transition driver on a virtual clock and prints every publication as\n"
    "        'F K L T R B l t r b' (frame, new/old/work, source and destination\n"
    "        rectangle); the final full frame has F = final; the last line is\n"
    "        'frames C'. The random source is seeded with S (default 1).\n"
    "render  the same run as an animated GIF (-o), or as PNG frames\n"
    "        frame0000.png, frame0001.png ... in DIR (--frames). The pictures come\n"
    "        from A (the old one) and B (the new one), stretched to the size, or\n"
    "        are generated. One image per frame, plus the final full frame;\n"
    "        D is the GIF frame time in 1/100 s (default 4).\n";

// Filled by Parse. Width, height and steps have no usable default, so Parse insists on their
// options for trace and render.
struct Options {
  std::string command;
  int effect = 0;
  int width = 0, height = 0;
  int steps = 0;
  uint32_t seed = 1;
  std::string from, to, out, framesDir;
  int delayCs = 4;
};

// The whole text must be a number that fits T: "12x", "+5", an empty text and overflowing values
// all fail, as does "-1" for the unsigned seed.
template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool ParseSize(const std::string& text, int& w, int& h) {
  size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  // The product is taken in 64 bits, because two valid ints can overflow an int. On failure w or h
  // may already be changed, so the caller must give up, as Parse does.
  return ParseNumber(text.substr(0, x), w) && ParseNumber(text.substr(x + 1), h) && w > 0 && h > 0 &&
         static_cast<int64_t>(w) * h <= kMaxPicturePixels;
}

// Returns an error text, or nothing when the options are complete.
std::optional<std::string> Parse(const std::vector<std::string>& args, Options& o) {
  if (args.empty()) return "missing subcommand (list, trace or render)";
  o.command = args[0];
  if (o.command == "list") {
    if (args.size() > 1) return "list takes no arguments";
    return std::nullopt;
  }
  if (o.command != "trace" && o.command != "render") return "unknown subcommand '" + o.command + "'";
  // The number's range is not checked here, since values outside the catalogue ask for a random
  // effect. Negative numbers pass too.
  if (args.size() < 2 || !ParseNumber(args[1], o.effect)) return "missing or bad effect number";
  // Remembers which required options were seen, so that a missing one gets its own message after
  // the loop.
  bool haveSize = false, haveSteps = false;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Fetches the option's value and moves i onto it; the loop's own increment then steps past it.
    // Nothing is returned when the option is the last argument.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string> v;
    if (a == "--size") {
      if (!(v = value()) || !ParseSize(*v, o.width, o.height)) return "bad --size (want WxH)";
      haveSize = true;
    } else if (a == "--steps") {
      if (!(v = value()) || !ParseNumber(*v, o.steps) || o.steps < 1) return "bad --steps (want n >= 1)";
      haveSteps = true;
    } else if (a == "--seed") {
      if (!(v = value()) || !ParseNumber(*v, o.seed)) return "bad --seed";
    } else if (o.command == "render" && a == "--from") {
      // This branch and the later ones also test for render, so trace reports these options as
      // unknown instead of ignoring them.
      if (!(v = value())) return "--from needs a file";
      o.from = *v;
    } else if (o.command == "render" && a == "--to") {
      if (!(v = value())) return "--to needs a file";
      o.to = *v;
    } else if (o.command == "render" && (a == "-o" || a == "--output")) {
      if (!(v = value())) return "-o needs a file";
      o.out = *v;
    } else if (o.command == "render" && a == "--frames") {
      if (!(v = value())) return "--frames needs a folder";
      o.framesDir = *v;
    } else if (o.command == "render" && a == "--delay-cs") {
      if (!(v = value()) || !ParseNumber(*v, o.delayCs) || o.delayCs < 1) return "bad --delay-cs";
    } else {
      return "unknown option '" + a + "'";
    }
  }
  if (!haveSize) return "--size is required";
  if (!haveSteps) return "--steps is required";
  if (o.command == "render") {
    // The two tests are equal both when neither output is given and when both are, so exactly one
    // gets through. Render relies on that.
    if (o.out.empty() == o.framesDir.empty()) return "give either -o OUT or --frames DIR";
    if (o.from.empty() != o.to.empty()) return "give both --from and --to, or neither";
  }
  return std::nullopt;
}

int List() {
  for (const auto& e : EffectCatalogue()) {
    std::cout << e.Number << '\t' << e.Name << '\t' << FamilyName(e.Family) << '\n';
  }
  return 0;
}

// Built-in pictures: distinct enough that every revealed strip shows.
Bitmap32 BuiltInPicture(int w, int h, bool second) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t r, g, bl;
      if (!second) {
        // The divisor reaches 200 exactly in the last column, and max keeps a picture one pixel
        // wide from dividing by zero.
        r = 40 + 160 * x / std::max(1, w - 1);
        g = 60;
        bl = 200 - 160 * y / std::max(1, h - 1);
        // Squares of 16 pixels lift green from 60 to 110, so the old picture has structure
        // everywhere.
        if (((x / 16) + (y / 16)) % 2 == 0) g = 110;
      } else {
        int dx = x - w / 2, dy = y - h / 2;
        int64_t d2 = int64_t{dx} * dx + int64_t{dy} * dy;
        // The squared radius of a disc a third of the shorter side: for 300x200 it is 40000 / 9 =
        // 4444, a radius of about 67. Comparing squares in 64 bits avoids both a root and an
        // overflow.
        int64_t r2 = int64_t{std::min(w, h)} * std::min(w, h) / 9;
        bool inDisc = d2 < r2;
        r = inDisc ? 250 : 230 - 100 * y / std::max(1, h - 1);
        g = inDisc ? 210 : 180;
        bl = inDisc ? 40 : 60 + 120 * x / std::max(1, w - 1);
        if ((y / 24) % 2 == 0 && !inDisc) g = 150;
      }
      // No clamping is needed: the formulas above keep each channel within 0..255, so none spills
      // into its neighbour.
      b.Set(x, y, 0xFF000000u | r << 16 | g << 8 | bl);
    }
  }
  return b;
}

Bitmap32 LoadScaled(const std::string& path, int w, int h) {
  Bitmap32 src = LoadPictureFile(path);
  Bitmap32 out(w, h);
  // Fills the whole target without keeping the aspect ratio, because both pictures must have the
  // size of the run.
  StretchCopy(out, out.BoundsRect(), src, src.BoundsRect());
  return out;
}

// Owns the surroundings of one transition: screen, invoker, clock and random source. Starting the
// clock at 0 and seeding the random source keeps real time and chance out of the run.
struct Run {
  RecordingTarget target;
  InlineInvoker invoker;
  VirtualClock clock{0};
  StdRandom rng;
  Run(int w, int h, uint32_t seed) : target(w, h), rng(seed) {}
  // The environment holds plain pointers to this object's members, so the Run must stay in place
  // until the transition has ended.
  TransEnv Env(TransObserver* observer) {
    TransEnv env;
    env.Target = &target;
    env.Invoker = &invoker;
    env.Clk = &clock;
    env.Rng = &rng;
    env.Observer = observer;
    return env;
  }
};

int Trace(const Options& o) {
  Run run(o.width, o.height, o.seed);
  // The old picture has to be on the target before the transition starts.
  run.target.Show(BuiltInPicture(o.width, o.height, false));
  Bitmap32 picture = BuiltInPicture(o.width, o.height, true);
  // The plain copy runs without an observer, and its fixed result of one full copy and no frames
  // is printed by hand.
  if (o.effect == 0) {
    RunTransition(run.Env(nullptr), picture, 0, kDelay, o.steps, true);
    std::cout << "copy 0 0 " << o.width << ' ' << o.height << "\nframes 0\n";
    return 0;
  }
  TraceObserver trace;
  RunTransition(run.Env(&trace), picture, o.effect, kDelay, o.steps, true);
  // Must come before the trace is read, since the worker could otherwise still be adding to it.
  JoinTransitionWorker();
  for (const auto& line : trace.Lines()) std::cout << line << '\n';
  std::cout << trace.Summary() << '\n';
  return 0;
}

// Takes a picture of the screen after each frame's publications (at the next
// frame start, or before the final frame) and once more at the end.
class FrameGrabber : public TransObserver {
 public:
  // Keeps a reference to the target, which must outlive the grabber.
  explicit FrameGrabber(RecordingTarget& target, std::function<void(Bitmap32)> sink)
      : target_(target), sink_(std::move(sink)) {}
  void OnFrameStart() override { Grab(); }
  void OnPublish(PublishKind kind, const Rect&, const Rect&) override {
    // Called before the copy lands: the final frame's predecessor is on screen.
    if (kind == PublishKind::Final) Grab();
    // Set after the possible grab above, because Grab clears it. In the other order the final copy
    // would count as already taken, and the last picture would be lost.
    dirty_ = true;
  }
  void Grab() {
    // Skips a frame that published nothing, so no picture is repeated. With two frames, the first
    // is taken at the start of the second, the second just before the final copy, and the end
    // result by the closing call.
    if (!dirty_) return;
    dirty_ = false;
    sink_(target_.Screen());
  }

 private:
  RecordingTarget& target_;
  std::function<void(Bitmap32)> sink_;
  bool dirty_ = false;
};

int Render(const Options& o) {
  Bitmap32 from, to;
  // Parse has made sure that from and to are given together, so testing one is enough.
  if (!o.from.empty()) {
    from = LoadScaled(o.from, o.width, o.height);
    to = LoadScaled(o.to, o.width, o.height);
  } else {
    from = BuiltInPicture(o.width, o.height, false);
    to = BuiltInPicture(o.width, o.height, true);
  }
  if (!o.framesDir.empty()) std::filesystem::create_directories(o.framesDir);

  Run run(o.width, o.height, o.seed);
  // Only the screen's contents are needed here, not the list of publications.
  run.target.SetRecording(false);
  run.target.Show(from);
  std::vector<Bitmap32> frames;
  int written = 0;
  // PNG frames are written as they arrive, while GIF frames pile up in memory because the encoder
  // takes them all in one call. Long or large GIF runs cost memory accordingly.
  auto sink = [&](Bitmap32 frame) {
    if (!o.framesDir.empty()) {
      char name[32];
      // Zero padding keeps names in order up to frame9999.png; beyond that the number grows wider
      // and still fits the buffer.
      std::snprintf(name, sizeof name, "frame%04d.png", written++);
      WriteFileBytes((std::filesystem::path(o.framesDir) / name).string(), EncodePng(frame));
    } else {
      frames.push_back(std::move(frame));
    }
  };
  // The untouched old picture becomes the first frame.
  sink(from);
  // The grabber gets a copy of the lambda, but the copy captures by reference, so both add to the
  // same frames and counter.
  FrameGrabber grabber(run.target, sink);
  RunTransition(run.Env(&grabber), to, o.effect, kDelay, o.steps, true);
  JoinTransitionWorker();
  // Collects the finished picture, for which no further frame start will come. It has to wait for
  // the join, so that the worker is done with the target and the grabber.
  grabber.Grab();
  // Effect 0 gets its end picture directly, without depending on the grabber having seen a
  // publication.
  if (o.effect == 0) sink(run.target.Screen());
  if (!o.out.empty()) {
    WriteFileBytes(o.out, EncodeAnimatedGif(frames, o.delayCs));
    std::cout << "wrote " << frames.size() << " frames to " << o.out << '\n';
  } else {
    std::cout << "wrote " << written << " frames to " << o.framesDir << '\n';
  }
  return 0;
}

int RunEffect(const std::vector<std::string>& args) {
  // Help is looked for in all arguments before parsing, so "effect trace --help" works although
  // number and size are missing.
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    }
  }
  Options o;
  if (auto error = Parse(args, o)) return UsageError(kName, *error);
  if (o.command == "list") return List();
  if (o.command == "trace") return Trace(o);
  // Parse has refused any other subcommand, so only render is left.
  return Render(o);
}

// Its constructor adds the subcommand to Commands() during static initialisation, so main() finds
// it without naming it.
const CommandRegistrar kRegistrar(kName, "list, trace or render the transition effects", RunEffect);

}  // namespace
}  // namespace glimmer::tool
