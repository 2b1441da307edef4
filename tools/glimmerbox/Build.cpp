// glimmerbox build: makes a saver, a copy of the player with a package
// appended, from a manifest, from a folder of pictures, or from generated
// demo content.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>

#include "BuildChecks.h"
#include "Captions.h"
#include "Command.h"
#include "Convert.h"
#include "Demo.h"
#include "FolderWalk.h"
#include "Manifest.h"
#include "PackageJson.h"
#include "SizeCap.h"
#include "gfx/ImageCodec.h"
#include "package/PackageWriter.h"
#include "package/PhotoSettings.h"
#include "package/PlayerMark.h"
#include "package/SaverSettings.h"

namespace glimmer::tool {
namespace {
namespace fs = std::filesystem;

constexpr const char* kName = "build";

// Run prints this text followed by kManifestHelp. The ranges are written out by hand here, so they
// have to be changed together with the limits Run passes to ParseInt, such as 0..5 for --stretch
// and 1..10 for --effect-speed.
constexpr const char* kHelp =
    "Usage:\n"
    "  glimmerbox build MANIFEST.json [-o OUT] [--stub FILE] [--store] [--force] [--strict]\n"
    "                  [--max-size WxH] [--pan-zoom 0..100] [--fill-behind] [--verbose]\n"
    "  glimmerbox build FOLDER [-o OUT] [--title TEXT] [--seconds N]\n"
    "                  [--order sequential|random|mixed] [--stretch 0..5]\n"
    "                  [--effect-speed 1..10] [--effects all|N,N,...] [--music FILE]...\n"
    "                  [--recursive] [--caption PATTERN] [--max-size WxH]\n"
    "                  [--pan-zoom 0..100] [--fill-behind]\n"
    "                  [--stub FILE] [--store] [--force] [--strict] [--verbose]\n"
    "  glimmerbox build --demo [-o OUT] [--stub FILE] [--store] [--force]\n"
    "\n"
    "Makes a screen saver: a copy of the player with a content package appended.\n"
    "\n"
    "MANIFEST.json  describes the saver (format below).\n"
    "FOLDER         every picture, Flash movie and video in it (sorted by name)\n"
    "               becomes an item, every .wav/.mp3/.mid/.midi/.ogg/.wma/.flac/\n"
    "               .opus/.m4a/.aac/.oga a music item; any other file, and files\n"
    "               whose real path leaves FOLDER, are skipped with a warning. FOLDER\n"
    "               options override a new saver's defaults (see \"defaults\" below).\n"
    "               In a folder and among a manifest's items alike, WebP, SVG\n"
    "               (rendered to fit 3840x2160), HEIC, HEIF and AVIF pictures are\n"
    "               stored as PNG (lossless or with alpha) or JPEG quality 92;\n"
    "               JPEGs are turned upright by their EXIF orientation (losslessly\n"
    "               where the size allows).\n"
    "--recursive    FOLDER's subfolders too, every file in sorted path order\n"
    "               (a/b/x.jpg before a/y.jpg before b.jpg); hidden folders\n"
    "               (.name) are skipped, and no link that leaves FOLDER is followed.\n"
    "--caption PATTERN  each picture's caption (drawn bottom right, white with a\n"
    "               shadow): {date} the date the photo was taken (EXIF\n"
    "               DateTimeOriginal, else the file's time) as YYYY-MM-DD,\n"
    "               {date:FORMAT} the same by strftime (\"{date:%d %B %Y}\"),\n"
    "               {file} the file name without extension, {folder} the name of\n"
    "               its folder; {{ and }} are braces. Missing data gives \"\".\n"
    "--max-size WxH pictures larger than W x H are stored turned upright and\n"
    "               scaled to fit it: JPEG quality 92, or PNG where the source is\n"
    "               lossless or has alpha. Runs on every core; --verbose names\n"
    "               each picture scaled.\n"
    "--pan-zoom N   suggest the saver's PanZoom setting (slow pan and zoom while\n"
    "               a picture is shown, 0 off .. 100 strongest), and\n"
    "--fill-behind  its FillBehind setting on (bars beside a fitted picture\n"
    "               show it blurred). The player reads these settings only from\n"
    "               the user's store: 'glimmerbox install --store SAVER' writes\n"
    "               the suggested values there, except where the user has set\n"
    "               one. They travel in the text Reserved15, which a manifest\n"
    "               must then leave empty.\n"
    "--demo         a demo saver from pictures and a tune the tool generates.\n"
    "-o OUT         the saver file (default: the manifest's \"output\", else\n"
    "               MANIFEST.scr; FOLDER.scr; glimmerbox-demo.scr).\n"
    "--stub FILE    the player to copy (default: the manifest's \"stub\", else\n"
    "               the installed glimmerbox-player in libexec/glimmerbox, else the\n"
    "               one beside this tool or in the build tree). It must carry the\n"
    "               Glimmerbox player's mark.\n"
    "--store        store items, masks and music uncompressed (default: zlib).\n"
    "--force        replace OUT even when it is not a saver (by default only an\n"
    "               existing saver is replaced; a folder, device or FIFO never).\n"
    "--strict       make every warning an error (nothing is written).\n"
    "--verbose      name each picture converted or turned, and how.\n"
    "\n"
    "The saver is written to a temporary file beside OUT and renamed over it\n"
    "when complete: a failed build (full disk, unreadable item) leaves the old\n"
    "OUT as it was. Items are read one at a time; a saver whose files come to\n"
    "2 GiB or more before compression is refused before anything is read.\n"
    "Warnings (stderr, one per item or link): pictures the player cannot decode,\n"
    "movies and music GStreamer cannot play on this machine (damaged, cut short,\n"
    "no plugin for the format, no stream the item needs), links it will never\n"
    "open (anything but http, https and mailto) or opens only in part (mailto\n"
    "fields other than to, cc, subject and body, such as attach=, are dropped),\n"
    "extensions with characters other than A-Z a-z 0-9 . _ - (stored as .bin).\n"
    "\n"
    "Exit status: 0 written, 1 nothing written (an input, the stub or the output\n"
    "refused or failing, or a warning with --strict), 64 usage error.\n"
    "\n";

// What the command line asked for. An empty Input, Output or Stub means not given, and Run then
// looks for a default.
struct Options {
  std::string Input;
  std::string Output;
  std::string Stub;
  bool Demo = false;
  bool Store = false;
  bool Force = false;
  bool Strict = false;
  bool Verbose = false;
  // The optional fields keep "not given" apart from a real value such as 0: FolderContent
  // overwrites a new saver's default only where one of them is set.
  std::optional<std::string> Title;
  std::optional<int> Seconds, Order, Stretch, EffectSpeed;
  std::optional<std::string> Effects;
  std::vector<std::string> Music;
  bool Recursive = false;
  std::optional<MaxSize> Cap;
  std::optional<std::string> Caption;
  PhotoDefaults Photos;
};

// The folder of the running program, read from the /proc link so that the working directory and
// PATH play no part. It is empty when the link cannot be read.
std::string SelfDir() {
  std::error_code ec;
  auto self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

// The player where the installation puts it (libexec, found relative to the
// tool so that any prefix works), else beside the tool, else in the build tree.
std::string FindPlayer(std::string& looked) {
  const std::string dir = SelfDir();
  const fs::path candidates[] = {fs::path(dir) / GLIMMERBOX_PLAYER_FROM_TOOL / "glimmerbox-player",
                                 fs::path(dir) / "glimmerbox-player",
                                 fs::path(dir) / ".." / ".." / "src" / "player" / "glimmerbox-player"};
  // The first regular file wins. Each candidate passed over is added to looked, separated by
  // commas, so that Run can name the places tried when nothing is found. The calls with an
  // error_code report a missing path without throwing.
  for (const auto& c : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(c, ec)) return fs::weakly_canonical(c, ec).string();
    looked += (looked.empty() ? "" : ", ") + fs::weakly_canonical(c, ec).string();
  }
  return {};
}

// Reads a whole number in lo..hi, both ends included, and throws std::invalid_argument otherwise,
// which Run turns into a usage error.
int ParseInt(const std::string& option, const std::string& text, int lo, int hi) {
  size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(text, &used);
  } catch (...) {
    used = 0;
  }
  // stoi stops at the first character that is no digit: "12x" gives 12 with used at 2, and the
  // text's length of 3 shows the rest. Empty text needs its own test, because used and the length
  // are then both 0.
  if (used != text.size() || text.empty() || v < lo || v > hi) {
    throw std::invalid_argument(option + " expects a number in " + std::to_string(lo) + ".." + std::to_string(hi));
  }
  return v;
}

// Turns a list of effect numbers into a string with one byte per effect, holding the number itself
// and not its digits: "3,7" becomes two bytes with the values 3 and 7.
std::string EffectsOption(const std::string& text) {
  if (text == "all") return AllEffects();
  std::string selection;
  size_t start = 0;
  // The test is <= so that an empty last part is still looked at: for "3," start becomes 2, equal
  // to the length, and ParseInt refuses the empty text. After a last part that is not empty, start
  // is the length plus 1 and the loop ends.
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    selection += static_cast<char>(ParseInt("--effects", text.substr(start, comma - start), 1, kEffectCount));
    start = comma + 1;
  }
  return selection;
}

// Compares without regard to case, on a copy of the extension including its dot. The cast to
// unsigned char is needed because tolower is undefined for negative char values.
bool IsMusicExt(std::string ext) {
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::string_view kMusic[] = {".wav", ".mp3", ".mid", ".midi", ".ogg", ".wma",
                                                ".flac", ".opus", ".m4a", ".aac", ".oga"};
  return std::find(std::begin(kMusic), std::end(kMusic), ext) != std::end(kMusic);
}

// True for a picture type the player supports and for an extension KindOfExt gives another kind
// than Picture. The limit of 5 counts the dot, so ".jpeg" just fits.
bool IsItemExt(const std::string& ext) {
  if (ext.size() > 5) return false;
  return IsSupportedPictureExt(ext) || KindOfExt(ext) != ItemKind::Picture;
}

// An item file the player cannot show as it is (another format, a sideways
// JPEG) is converted now and stored as data; fileExt is the file's own
// extension, name what --verbose and errors call it.
void ConvertIfNeeded(ImageItem& item, const std::string& fileExt, const std::string& name, bool verbose) {
  if (!NeedsConversion(item.File, fileExt)) return;
  StoredPicture stored;
  try {
    stored = PrepareStoredPicture(ReadFileBytes(item.File), fileExt);
  } catch (const std::exception& e) {
    // The reader's or converter's message does not have to name the file, so name is put in front
    // here.
    throw std::runtime_error(name + ": " + e.what() + "; nothing written");
  }
  if (verbose && !stored.Note.empty()) std::cout << EscapeForTerminal(name) << ": " << stored.Note << "\n";
  // The extension has to change together with the bytes, since it tells later checks how to decode
  // them.
  item.Entry.Ext.Set(PackageText(stored.Ext, name));
  item.Data = std::move(stored.Data);
  // An item gets its bytes from File when that is set and from Data otherwise. Leaving the path
  // here would make PictureFindings test the unconverted file.
  item.File.clear();
}

// Manifest items are named by their path inside the manifest's folder.
void ConvertManifestItems(PackageContent& c, const std::string& manifest, bool verbose) {
  // The path is made absolute first because a bare "show.json" has an empty parent path, which
  // canonical could not resolve.
  const fs::path folder = fs::canonical(fs::absolute(manifest).parent_path());
  for (ImageItem& item : c.Images) {
    // An item without a file already has its bytes in memory.
    if (item.File.empty()) continue;
    ConvertIfNeeded(item, ExtOfFile(item.File), fs::path(item.File).lexically_relative(folder).string(), verbose);
  }
}

// How messages name a file of the folder: its path inside it.
std::string NameIn(const fs::path& folder, const fs::path& file) {
  // Works on the text of the paths once both are absolute and normal, so "./pics" and
  // "pics/a/x.jpg" give "a/x.jpg". Symbolic links are not resolved: a caller that passes canonical
  // files has to pass a canonical folder too, or the result climbs out through "..".
  return fs::absolute(file).lexically_normal().lexically_relative(fs::absolute(folder).lexically_normal()).string();
}

// The caption of a folder's picture from the --caption pattern, drawn in
// the bottom right corner, white on the picture with a shadow.
void SetCaption(ImageEntry& e, const std::string& pattern, const fs::path& file) {
  // The path is made absolute so that the file has a named parent folder even when FOLDER was
  // given as ".".
  const std::string text = ExpandCaption(pattern, FactsOfFile(fs::absolute(file).lexically_normal()));
  e.Text.Set(CaptionPackageText(text));
  // Without text the font, colour and position fields keep the values the entry came with.
  if (text.empty()) return;
  e.TextFont.Set("DejaVu Sans");
  e.TextSize = 20;
  e.TextColor = 0x00FFFFFF;
  e.TextPosition = 4;
  e.TextMargin = 10;
  e.TextTransparent = 1;
  e.TextMultiLine = 1;
  e.TextShadow = 1;
}

// --max-size: every picture item read from a file is converted, turned and
// scaled as needed on every core; a terminal sees a progress line.
void CapPictures(PackageContent& c, const MaxSize& cap, const std::string& base, bool verbose) {
  // Positions in c.Images of the pictures to prepare. Movies, videos and items already held in
  // memory are left out, and k below counts through this list, not through c.Images.
  std::vector<size_t> todo;
  for (size_t i = 0; i < c.Images.size(); ++i) {
    const std::string ext = ExtOfFile(c.Images[i].File);
    if (!c.Images[i].File.empty() && (IsSupportedPictureExt(ext) || IsConvertibleExt(ext))) todo.push_back(i);
  }
  // One slot for each picture, made before the work starts. Each call writes only done[k] and just
  // reads c, so the workers need no lock between them, and the items are changed afterwards in a
  // single thread.
  std::vector<StoredPicture> done(todo.size());
  const bool terminal = ::isatty(2) != 0;
  ForEachOnEveryCore(
      todo.size(),
      [&](size_t k) {
        const ImageItem& item = c.Images[todo[k]];
        try {
          done[k] = CapPicture(ReadFileBytes(item.File), ExtOfFile(item.File), cap);
        } catch (const std::exception& e) {
          // The name is added inside the worker, because only there is it known which picture
          // failed.
          throw std::runtime_error(EscapeForTerminal(NameIn(base, item.File)) + ": " +
                                   e.what() + "; nothing written");
        }
      },
      [&](size_t n) {
        // The carriage return writes each count over the last one, and the newline comes only with
        // the final count. When stderr is redirected nothing is printed, which keeps these lines
        // out of logs.
        if (terminal) std::cerr << "\rpreparing pictures: " << n << "/" << todo.size() << (n == todo.size() ? "\n" : "") << std::flush;
      });
  // Going through the results in item order makes the --verbose lines come out in the same order
  // on each run, whichever picture was finished first.
  for (size_t k = 0; k < todo.size(); ++k) {
    ImageItem& item = c.Images[todo[k]];
    StoredPicture& stored = done[k];
    if (stored.Note.empty()) continue;  // stored from its file as it is
    if (verbose)
      std::cout << EscapeForTerminal(NameIn(base, item.File)) << ": " << stored.Note << "\n";
    item.Entry.Ext.Set(PackageText(stored.Ext, item.File));
    item.Data = std::move(stored.Data);
    // Cleared last, since the message and PackageText above still use the path. From here on the
    // item's bytes are those in Data.
    item.File.clear();
  }
}

// Builds the content for a folder: a new saver's defaults, then the files in the order FolderFiles
// gives them, then the --music tracks, and last the options that override defaults. Skipped files
// go to findings, so with --strict they stop the build in Run. Throws when no item is left.
PackageContent FolderContent(const Options& o, std::vector<Finding>& findings) {
  PackageContent c = NewSaverContent();
  PackageTrailer& t = c.Trailer;
  // The folder's name is the title unless --title replaces it further down.
  c.ExtraData[kTitleText] = PackageText(fs::path(o.Input).filename().string(), "folder name");

  const std::vector<fs::path> files = FolderFiles(o.Input, o.Recursive, findings);
  for (const auto& f : files) {
    const std::string ext = f.extension().string();
    if (IsMusicExt(ext) && ext.size() <= 5) {
      MusicItem m;
      m.Entry.Ext.Set(PackageText(ext, f.string()));
      m.File = fs::canonical(f).string();
      c.Music.push_back(std::move(m));
    } else if (IsItemExt(ext) || IsConvertibleExt(ext)) {
      ImageItem i;
      i.Entry.Ext.Set(PackageText(ext, f.string()));
      // The extension comes from the name found in the folder, while File is the resolved path.
      // CapPictures relies on that, as it names files relative to the canonical folder.
      i.File = fs::canonical(f).string();
      // The caption is made from f, the file in the folder, before any conversion, so its date and
      // name are those of the source and not of the stored copy.
      if (o.Caption && KindOfExt(ext) == ItemKind::Picture) SetCaption(i.Entry, *o.Caption, f);
      // With a size cap every picture is prepared later, on every core.
      if (!o.Cap) ConvertIfNeeded(i, ext, o.Recursive ? NameIn(o.Input, f) : f.filename().string(), o.Verbose);
      c.Images.push_back(std::move(i));
    } else {
      findings.push_back({EscapeForTerminal(f.string()), "not a picture, movie, video or music file the player "
                                                         "plays; skipped"});
    }
  }
  // Music alone does not make a saver. The test looks only at items, so a folder with nothing but
  // songs ends here.
  if (c.Images.empty()) throw std::runtime_error("no pictures, movies or videos in " + o.Input);
  for (const auto& m : o.Music) {
    MusicItem track;
    const std::string ext = ExtOfFile(m);
    // The --music files skip the list in IsMusicExt: any extension of at most 5 characters, dot
    // included, is accepted here, and MediaFindings later tests whether the file plays.
    if (ext.size() > 5) throw std::runtime_error("--music " + m + ": extension longer than 5 characters");
    track.Entry.Ext.Set(PackageText(ext, m));
    track.File = m;
    c.Music.push_back(std::move(track));
  }
  // These come after everything else so that a value from the command line wins over the defaults
  // set above.
  if (o.Title) c.ExtraData[kTitleText] = PackageText(*o.Title, "--title");
  if (o.Seconds) t.Seconds = *o.Seconds;
  if (o.Order) t.DisplayOrder = *o.Order;
  if (o.Stretch) t.Stretch = *o.Stretch;
  if (o.EffectSpeed) t.EffectSpeed = *o.EffectSpeed;
  if (o.Effects) c.ExtraData[kEffectText] = *o.Effects;
  return c;
}

// Parses the arguments, builds the content from one of the three sources, settles output and stub,
// checks both stub and content, and only then writes. Usage errors return what UsageError gives,
// and the failures handled here return 1. The order matters: the content must be complete before
// the size check, and all findings must be known before --strict can decide, because WriteSaver is
// the first step that touches the output.
int Run(const std::vector<std::string>& args) {
  Options o;
  // Set by options that make sense only for a folder. --max-size, --pan-zoom and --fill-behind
  // leave it alone because they work with a manifest too.
  bool folderFlags = false;
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      // Takes the next argument and moves i onto it, so the loop does not read it again as an
      // option. It is taken even when it begins with a dash: "--seconds -5" fails on its range,
      // not as an unknown option. The reference a still names the option afterwards.
      auto value = [&]() -> const std::string& {
        if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
        return args[++i];
      };
      // Acts as soon as it is reached, so a mistake earlier on the line is reported instead of the
      // help.
      if (a == "--help" || a == "-h") {
        std::cout << kHelp << kManifestHelp;
        return 0;
      } else if (a == "-o" || a == "--output") {
        o.Output = value();
      } else if (a == "--stub") {
        o.Stub = value();
      } else if (a == "--store") {
        o.Store = true;
      } else if (a == "--force") {
        o.Force = true;
      } else if (a == "--strict") {
        o.Strict = true;
      } else if (a == "--verbose") {
        o.Verbose = true;
      } else if (a == "--demo") {
        o.Demo = true;
      } else if (a == "--title") {
        o.Title = value();
        folderFlags = true;
      } else if (a == "--seconds") {
        o.Seconds = ParseInt(a, value(), 1, kMaxSeconds);
        folderFlags = true;
      } else if (a == "--order") {
        const std::string& v = value();
        if (v == "sequential") o.Order = 0;
        else if (v == "random") o.Order = 1;
        else if (v == "mixed") o.Order = 2;
        else throw std::invalid_argument("--order expects sequential, random or mixed");
        folderFlags = true;
      } else if (a == "--stretch") {
        o.Stretch = ParseInt(a, value(), 0, 5);
        folderFlags = true;
      } else if (a == "--effect-speed") {
        o.EffectSpeed = ParseInt(a, value(), 1, 10);
        folderFlags = true;
      } else if (a == "--effects") {
        o.Effects = EffectsOption(value());
        folderFlags = true;
      } else if (a == "--recursive") {
        o.Recursive = true;
        folderFlags = true;
      } else if (a == "--caption") {
        o.Caption = value();
        // Checked while the options are read, before the folder is walked and captions are made
        // from the pattern.
        CheckCaptionPattern(*o.Caption);
        folderFlags = true;
      } else if (a == "--max-size") {
        o.Cap = ParseMaxSize(value());
      } else if (a == "--pan-zoom") {
        o.Photos.PanZoom = ParseInt(a, value(), 0, kMaxPanZoom);
      } else if (a == "--fill-behind") {
        o.Photos.FillBehind = true;
      } else if (a == "--music") {
        o.Music.push_back(value());
        folderFlags = true;
      } else if (!a.empty() && a[0] == '-') {
        return UsageError(kName, "unknown option " + a);
      } else if (o.Input.empty()) {
        o.Input = a;
      } else {
        return UsageError(kName, "more than one input: " + o.Input + " and " + a);
      }
    }
  } catch (const std::invalid_argument& e) {
    return UsageError(kName, e.what());
  }
  // True in both wrong cases: --demo together with an input, and neither of them.
  if (o.Demo == !o.Input.empty()) return UsageError(kName, "give a manifest, a folder, or --demo");

  PackageContent content;
  std::string output = o.Output;
  std::string stub = o.Stub;
  std::vector<Finding> findings;
  if (o.Demo) {
    // The size limit is named separately because --max-size does not set folderFlags.
    if (folderFlags || o.Cap) return UsageError(kName, "folder options do not apply to --demo");
    content = DemoContent();
    if (output.empty()) output = "glimmerbox-demo.scr";
  } else if (fs::is_directory(o.Input)) {
    content = FolderContent(o, findings);
    // FolderContent left the pictures unconverted when a cap is given, so this step has to follow
    // it. The base is canonical because the items' paths are.
    if (o.Cap) CapPictures(content, *o.Cap, fs::canonical(o.Input), o.Verbose);
    if (output.empty()) output = fs::path(o.Input).filename().string() + ".scr";
  } else {
    if (folderFlags) return UsageError(kName, "folder options do not apply to a manifest");
    if (!fs::exists(o.Input)) {
      std::cerr << "glimmerbox build: " << EscapeForTerminal(o.Input) << ": no such manifest or folder\n";
      return 1;
    }
    try {
      // The two flags tell the loader whether -o and --stub were given. The lines below fill
      // output and stub from the plan only where the command line left them empty.
      BuildPlan plan = LoadManifest(o.Input, {!o.Output.empty(), !o.Stub.empty()});
      content = std::move(plan.Content);
      if (output.empty()) output = plan.Output;
      if (stub.empty()) stub = plan.Stub;
      // Either call does the conversion, never both: CapPictures also handles types that need
      // converting.
      if (o.Cap) {
        CapPictures(content, *o.Cap, fs::canonical(fs::absolute(o.Input).parent_path()), o.Verbose);
      } else {
        ConvertManifestItems(content, o.Input, o.Verbose);
      }
    } catch (const ManifestError& e) {
      std::cerr << "glimmerbox build: " << EscapeForTerminal(e.what()) << "\n";
      return 1;
    }
    // The last choice after -o and the manifest's own output. Only the stem is kept, so
    // "sets/show.json" gives "show.scr" in the working directory.
    if (output.empty()) output = fs::path(o.Input).stem().string() + ".scr";
  }
  if (o.Store) ForceStored(content);
  if (!o.Photos.Empty()) {
    std::string& text = content.ExtraData[kPhotoDefaultsText];
    // A text already in use is not overwritten, as that would silently lose what the manifest put
    // there.
    if (!text.empty()) {
      std::cerr << "glimmerbox build: --pan-zoom and --fill-behind keep their values in the text "
                << ExtraDataName(kPhotoDefaultsText) << ", which the manifest already uses; nothing written\n";
      return 1;
    }
    text = EncodePhotoDefaults(o.Photos);
  }

  if (stub.empty()) {
    std::string looked;
    // Reached only when neither --stub nor a manifest named a player.
    stub = FindPlayer(looked);
    if (stub.empty()) {
      std::cerr << "glimmerbox build: no player to copy: glimmerbox-player is not built yet (looked for "
                << EscapeForTerminal(looked) << "); build it, or give one with --stub FILE\n";
      return 1;
    }
  }
  if (!fs::is_regular_file(stub)) {
    std::cerr << "glimmerbox build: --stub " << EscapeForTerminal(stub) << ": no such file\n";
    return 1;
  }
  // Tested before the content is checked or written, so that some other file given as stub does
  // not become the front of a saver.
  if (!CarriesPlayerMark(stub)) {
    std::cerr << "glimmerbox build: " << EscapeForTerminal(stub)
              << " is not a Glimmerbox player (it does not carry the player's mark); give glimmerbox-player "
                 "with --stub FILE\n";
    return 1;
  }

  // Before anything is read: a folder too large fails at once.
  try {
    CheckSaverSize(stub, content);
  } catch (const std::exception& e) {
    std::cerr << "glimmerbox build: " << EscapeForTerminal(e.what()) << "; nothing written\n";
    return 1;
  }
  // The calls in braces run from left to right, and PlainExtensions has to be first: it changes
  // extensions in content, and the checks after it must see the ones that will be stored.
  for (auto&& more : {PlainExtensions(content), LinkFindings(content), PictureFindings(content), MediaFindings(content)}) {
    findings.insert(findings.end(), more.begin(), more.end());
  }
  // All findings are printed before --strict ends the build, so one run shows the whole list.
  // Where and Message go out as they are, without escaping at this point.
  for (const Finding& f : findings) {
    std::cerr << "glimmerbox build: " << (o.Strict ? "error: " : "warning: ") << f.Where << ": " << f.Message
              << "\n";
  }
  if (o.Strict && !findings.empty()) {
    std::cerr << "glimmerbox build: " << findings.size() << " problem(s) with --strict; nothing written\n";
    return 1;
  }

  int64_t packageSize = 0;
  try {
    packageSize = WriteSaver(stub, output, content, o.Force);
  } catch (const OutputNotASaver& e) {
    std::cerr << "glimmerbox build: " << EscapeForTerminal(e.what()) << " (--force replaces it)\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "glimmerbox build: " << EscapeForTerminal(e.what()) << "; nothing written\n";
    return 1;
  }
  std::cout << "wrote " << EscapeForTerminal(output) << ": " << content.Images.size() << " items, "
            << content.Masks.size() << " masks, " << content.Music.size() << " music items; package "
            << packageSize << " bytes after " << fs::file_size(stub) << " bytes of " << EscapeForTerminal(stub)
            << "\n";
  return 0;
}

// Ties the command's name and its line of help to Run, which nothing else in this file calls.
const CommandRegistrar kRegistrar(kName, "make a saver from a manifest, a folder of pictures, or --demo", Run);

}  // namespace
}  // namespace glimmer::tool
