// glimmerbox render-background / render-slide: paint a background or compose
// one slide (picture, fitting mode, mask, filter, caption) into a PNG file, so
// that a person can look at what the player would show.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Command.h"
#include "gfx/ImageCodec.h"
#include "platform/Random.h"
#include "slides/Background.h"
#include "slides/Filters.h"
#include "slides/Fitting.h"
#include "slides/SlideComposition.h"

namespace glimmer::tool {
namespace {

// The defaults named here repeat the initial values of the locals in RunBackground; change both
// together.
constexpr const char* kBackgroundHelp =
    "Usage: glimmerbox render-background --size WxH -o OUT.png [--style N]\n"
    "           [--color1 RRGGBB] [--color2 RRGGBB] [--picture FILE [--mode M]]\n"
    "\n"
    "Paints the slideshow background: the gradient of GradientStyle N (1..8,\n"
    "default 1) from colour 1 to colour 2 (hexadecimal red, green, blue; default\n"
    "000000 and FFFFFF), then the picture if one is given, tiled (mode 0), fitted\n"
    "(mode 1) or centred (any other mode, the default 2).\n";

// The defaults named here repeat those set in RunSlide; change both together. The doubled
// backslash prints as \n, the two characters a user types in TEXT.
constexpr const char* kSlideHelp =
    "Usage: glimmerbox render-slide --size WxH --picture FILE -o OUT.png\n"
    "           [--mode M] [--seed S] [--mask FILE] [--filter F]\n"
    "           [--style N] [--color1 RRGGBB] [--color2 RRGGBB]\n"
    "           [--text TEXT] [--font NAME] [--font-size PT] [--text-style BITS]\n"
    "           [--text-color RRGGBB] [--box-color RRGGBB] [--margin PX]\n"
    "           [--position P] [--no-box] [--line-by-line] [--shadow]\n"
    "\n"
    "Composes one still slide as the player does: the gradient background\n"
    "(GradientStyle N; without --style the frame is black), the picture placed by\n"
    "fitting mode M (0 fit, 1 stretch, 2 centre, 3 random, 4 centre or fit when\n"
    "too big, 5 as 4 at random; default 0) with random positions drawn from seed\n"
    "S (default 1), seen through the mask (BMP, PNG or GIF by extension; its blue\n"
    "channel is the opacity) and with filter F (0 none, 1 mirror, 2 grey), then\n"
    "the caption: TEXT (\\n breaks lines), font NAME (default Verdana) of PT\n"
    "points (default 12), style bits (1 underline, 2 bold, 4 italic, 8 strike-out),\n"
    "colours (default FFFFFF on 000000), margin (default 0) and position 0..5 (any\n"
    "other value centres; default 5).\n";

// The whole text must be a decimal number that fits an int: "", "12px" and "+5" all fail. After a
// failure value may already have changed ("12px" leaves 12), so callers must stop on false.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool ParseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  // The order matters: both numbers are parsed and found positive before they are multiplied. The
  // product is taken in 64 bits, since two valid ints can overflow 32 bits before the limit is
  // compared.
  return ParseInt(text.substr(0, x), w) && ParseInt(text.substr(x + 1), h) && w > 0 && h > 0 &&
         static_cast<int64_t>(w) * h <= kMaxPicturePixels;
}

// "RRGGBB" or "#RRGGBB" -> 0x00BBGGRR.
bool ParseColour(std::string text, Color& colour) {
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  if (text.size() != 6) return false;
  uint32_t rgb = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + 6, rgb, 16);
  // The pointer check catches a bad digit partway: "12G456" parses as 0x12 without an error but
  // stops at the G.
  if (ec != std::errc() || ptr != text.data() + 6) return false;
  // Swaps red and blue and leaves green in place: FF8000 becomes 0x0080FF.
  colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

// Options as name -> value; flags map to "".
struct Args {
  std::map<std::string, std::string> values;
  bool Has(const std::string& n) const { return values.count(n) != 0; }
  std::string Get(const std::string& n, const std::string& fallback = "") const {
    auto it = values.find(n);
    return it == values.end() ? fallback : it->second;
  }
};

// Returns the message for the first bad argument, or nullopt when all were accepted. A repeated
// option keeps its last value.
std::optional<std::string> ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valued,
                                     const std::set<std::string>& flags, Args& out) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (flags.count(a)) {
      // The stored text is empty, so a flag has to be tested with Has, not Get.
      out.values[a] = "";
    } else if (valued.count(a)) {
      if (i + 1 >= args.size()) return "option " + a + " needs a value";
      // The next argument is taken as the value whatever it looks like, which lets "--margin -5"
      // through. Advancing i keeps it from being read as an option itself.
      out.values[a] = args[++i];
    } else {
      return "unknown argument '" + a + "'";
    }
  }
  return std::nullopt;
}

// Both commands call this before ParseArgs, so help is shown even when required options are
// missing or others are unknown.
bool IsHelp(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// Integer option with a default; nullopt message on a bad value.
std::optional<std::string> IntOption(const Args& a, const std::string& name, int& value) {
  // An absent option leaves value alone, so the caller's initial value serves as the default.
  if (!a.Has(name)) return std::nullopt;
  if (!ParseInt(a.Get(name), value)) return "bad value for " + name + ": '" + a.Get(name) + "'";
  return std::nullopt;
}

std::optional<std::string> ColourOption(const Args& a, const std::string& name, Color& value) {
  if (!a.Has(name)) return std::nullopt;
  if (!ParseColour(a.Get(name), value)) return "bad colour for " + name + " (RRGGBB): '" + a.Get(name) + "'";
  return std::nullopt;
}

void WritePng(Bitmap32& frame, const std::string& path) {
  // Pixels never painted carry alpha 0; the screen shows them opaque.
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) frame.Row(y)[x] |= 0xFF000000u;
  // The loop above changes the caller's frame itself, so this belongs after all painting.
  WriteFileBytes(path, EncodePng(frame));
}

// The dot is included and the case kept: "a.PNG" gives ".PNG", and a name without an extension
// gives an empty string.
std::string Extension(const std::string& path) { return std::filesystem::path(path).extension().string(); }

int RunBackground(const std::vector<std::string>& argv) {
  constexpr const char* kName = "render-background";
  if (IsHelp(argv)) {
    std::cout << kBackgroundHelp;
    return 0;
  }
  Args a;
  if (auto e = ParseArgs(argv, {"--size", "-o", "--style", "--color1", "--color2", "--picture", "--mode"}, {}, a))
    return UsageError(kName, *e);
  int w = 0, h = 0;
  if (!a.Has("--size") || !ParseSize(a.Get("--size"), w, h)) return UsageError(kName, "missing or bad --size WxH");
  if (!a.Has("-o")) return UsageError(kName, "missing -o OUT.png");
  int style = 1, mode = 2;
  Color c1 = 0x000000, c2 = 0xFFFFFF;
  // The braces evaluate every option, left to right, before the loop starts. All the locals are
  // thus set by then, and the first message in this order is the one reported.
  for (auto e : {IntOption(a, "--style", style), IntOption(a, "--mode", mode), ColourOption(a, "--color1", c1),
                 ColourOption(a, "--color2", c2)})
    if (e) return UsageError(kName, *e);

  Bitmap32 canvas(w, h);
  // The gradient covers the whole canvas and has to come first, because the picture is drawn over
  // it.
  PaintGradient(canvas, GradientStyleTable(style), c1, Rect{0, 0, w, h}, c2);
  if (a.Has("--picture")) {
    const std::string path = a.Get("--picture");
    const Bitmap32 picture = LoadPictureFile(path);
    DrawBackgroundPicture(canvas, w, h, mode, picture, PictureDrawsWithAlpha(Extension(path)));
  }
  WritePng(canvas, a.Get("-o"));
  return 0;
}

int RunSlide(const std::vector<std::string>& argv) {
  constexpr const char* kName = "render-slide";
  if (IsHelp(argv)) {
    std::cout << kSlideHelp;
    return 0;
  }
  Args a;
  if (auto e = ParseArgs(argv,
                         {"--size", "-o", "--picture", "--mode", "--seed", "--mask", "--filter", "--style",
                          "--color1", "--color2", "--text", "--font", "--font-size", "--text-style",
                          "--text-color", "--box-color", "--margin", "--position"},
                         {"--no-box", "--line-by-line", "--shadow"}, a))
    return UsageError(kName, *e);
  int w = 0, h = 0;
  if (!a.Has("--size") || !ParseSize(a.Get("--size"), w, h)) return UsageError(kName, "missing or bad --size WxH");
  if (!a.Has("-o")) return UsageError(kName, "missing -o OUT.png");
  if (!a.Has("--picture")) return UsageError(kName, "missing --picture FILE");
  int mode = 0, seed = 1, filter = 0, style = 0, fontSize = 12, textStyle = 0, margin = 0, position = 5;
  Color c1 = 0x000000, c2 = 0xFFFFFF, textColour = 0xFFFFFF, boxColour = 0x000000;
  for (auto e : {IntOption(a, "--mode", mode), IntOption(a, "--seed", seed), IntOption(a, "--filter", filter),
                 IntOption(a, "--style", style), IntOption(a, "--font-size", fontSize),
                 IntOption(a, "--text-style", textStyle), IntOption(a, "--margin", margin),
                 IntOption(a, "--position", position), ColourOption(a, "--color1", c1),
                 ColourOption(a, "--color2", c2), ColourOption(a, "--text-color", textColour),
                 ColourOption(a, "--box-color", boxColour)})
    if (e) return UsageError(kName, *e);

  Bitmap32 picture = LoadPictureFile(a.Get("--picture"));
  // Changes the loaded picture in place, before the slide takes a pointer to it.
  ApplyFilter(picture, filter);
  // Declared at this level because the slide keeps a pointer to the bitmap inside; it has to live
  // until ComposeSlide has run.
  std::optional<Bitmap32> mask;
  if (a.Has("--mask")) {
    const std::string path = a.Get("--mask");
    std::string ext = Extension(path);
    // Lower-cased so that "MASK.PNG" is recognised as PNG in the choice below.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Every extension other than .bmp and .png ends up as format 2: .gif, but also an unknown or
    // absent one.
    const int format = ext == ".bmp" ? kMaskBmp : ext == ".png" ? kMaskPng : 2;
    mask = DecodeMask(ReadFileBytes(path), format);
  }
  // The cast accepts negative seeds by wrapping them: -1 becomes 4294967295.
  StdRandom random(static_cast<uint32_t>(seed));
  const Rect rect = PictureTargetRect(mode, w, h, picture.Width(), picture.Height(), random);

  SlideDescription slide;
  slide.Background.Fill = 0xFF000000u;
  // Without --style no gradient is set and the opaque black fill remains, so --color1 and --color2
  // then have no effect.
  if (a.Has("--style")) slide.Background.Paint = BackgroundPaint{GradientStyleTable(style), c1, c2};
  // The slide refers to the local picture and mask instead of owning them. A null Mask stands for
  // a slide without one.
  slide.Picture = &picture;
  slide.Mask = mask ? &*mask : nullptr;
  slide.Target = rect;
  std::string text = a.Get("--text");
  // Turns each typed backslash and n into a carriage return and line feed. Both are two characters
  // long, so the search resumes just past the replacement: in "One\nTwo" the match is at 3 and the
  // next search starts at 5.
  for (size_t p = text.find("\\n"); p != std::string::npos; p = text.find("\\n", p + 2)) text.replace(p, 2, "\r\n");
  // The values are matched to the fields by position, so their order must follow the declaration
  // of SlideCaption. Several neighbours share a type, and a swap among them would still compile.
  slide.Caption = SlideCaption{text,        textColour,          boxColour,           a.Get("--font"),
                               fontSize,    textStyle,           margin,              position,
                               a.Has("--no-box"), a.Has("--line-by-line"), a.Has("--shadow")};
  Bitmap32 frame;
  frame.SetSizeUninit(w, h);
  ComposeSlide(slide, frame);
  WritePng(frame, a.Get("-o"));
  // Shows where the picture landed, which for the random fitting modes cannot be told from the
  // options alone.
  std::cout << "picture " << picture.Width() << "x" << picture.Height() << " -> rectangle " << rect << "\n";
  return 0;
}

// These two objects register the commands as they are constructed during static initialization.
// The names repeat the kName constants used in the usage errors.
const CommandRegistrar kBackground("render-background", "paint a slideshow background into a PNG file",
                                   RunBackground);
const CommandRegistrar kSlide("render-slide", "compose one still slide (picture, mask, filter, caption) into a PNG file",
                              RunSlide);

}  // namespace
}  // namespace glimmer::tool
