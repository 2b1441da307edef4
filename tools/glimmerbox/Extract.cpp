// glimmerbox extract: writes every item, mask, music item and picture
// section of a saver into a folder, under readable names.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "Command.h"
#include "package/ItemExtraction.h"
#include "package/PackageReader.h"
#include "package/Windows1252.h"

namespace glimmer::tool {
namespace {
namespace fs = std::filesystem;

constexpr const char* kName = "extract";

constexpr const char* kHelp =
    "Usage: glimmerbox extract [--force] [--max-item-size N] FILE DIR\n"
    "\n"
    "Writes the content of a saver's package into DIR:\n"
    "  item-000.jpg ...     the slide items (pictures, Flash movies, videos)\n"
    "  mask-000.png ...     the masks\n"
    "  music-000.wav ...    the music items\n"
    "  background.EXT       the background picture\n"
    "  preview.bmp, banner.bmp, flash-control.ocx\n"
    "An extension with anything but letters, digits, '.', '_' and '-', or one\n"
    "that would leave DIR, is replaced by .bin.\n"
    "\n"
    "DIR is created when missing, readable by you only. When it exists, nothing\n"
    "is written if any of those names is already there; with --force existing\n"
    "regular files are replaced, but never a link, folder or other entry.\n"
    "Files are never written through a symbolic link.\n"
    "\n"
    "  --force              replace existing regular files of those names\n"
    "  --max-item-size N    refuse an item that declares more than N bytes\n"
    "                       (suffix K, M or G for KiB, MiB, GiB; default 512M)\n"
    "\n"
    "A file that cannot be written completely (damaged data, a size past the end\n"
    "of the package, a size over the limit, no space left) is not left behind;\n"
    "the message says why.\n"
    "\n"
    "Exit status: 0 all written, 1 FILE cannot be opened, DIR cannot be created\n"
    "or used, or something could not be written, 2 broken package.\n";

// The index is padded to at least three digits: 7 gives "item-007", 1000 gives "item-1000".
// snprintf cuts the number off at the size of n, so a huge index cannot run past the buffer. An
// empty ext gives the bare label that PlanOutputs uses in its warnings.
std::string Numbered(const char* stem, size_t i, const std::string& ext) {
  char n[16];
  std::snprintf(n, sizeof n, "-%03zu", i);
  return std::string(stem) + n + ext;
}

// An extension usable in a file name of DIR: no control bytes, separators
// or anything a terminal or shell would read as more than a name.
std::string SafeExt(const std::string& ext, const std::string& what) {
  // The extension comes out of the package and becomes part of a path below DIR, so it is checked
  // before PlanOutputs joins it to a name.
  if (IsPlainExt(ext)) return ext;
  // A refused extension is only a warning: the item is still planned and the exit status is not
  // affected. It is printed while planning, so it can appear even when nothing is written
  // afterwards.
  std::cerr << "glimmerbox extract: " << what << ": extension refused, written as .bin\n";
  return ".bin";
}

// "123", "64K", "512M", "2G".
std::optional<int64_t> ParseByteCount(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars skips no spaces and takes no plus sign, and an empty text is an error, so all of
  // these are refused here. A minus sign does parse, which is why zero and negative values are
  // tested separately.
  if (ec != std::errc() || ptr == text.data() || value <= 0) return std::nullopt;
  int shift = 0;
  if (ptr != end) {
    // One character at most may follow the digits: "64K" is 64 shifted by 10, or 65536, while
    // "64KB" leaves two characters and is refused.
    if (end - ptr != 1) return std::nullopt;
    switch (*ptr) {
      case 'K': case 'k': shift = 10; break;
      case 'M': case 'm': shift = 20; break;
      case 'G': case 'g': shift = 30; break;
      default: return std::nullopt;
    }
  }
  // The test comes before the shift, because the shifted value might not fit. With G the largest
  // number accepted is 8589934591, which is INT64_MAX >> 30.
  if (value > (INT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

// One file to write, and where its data lies in the saver. The name is relative to DIR. For
// sections stored as they are, compressedSize is 0.
struct Output {
  std::string name;
  bool compressed;
  int64_t size;
  int64_t compressedSize;
  int64_t position;
};

// Turns the trailer and the three tables into one flat list, without touching the disk.
// EntriesInTheWay and the writing loop in Run both go through this same list, so the names checked
// are exactly the names written.
std::vector<Output> PlanOutputs(const Package& pkg) {
  std::vector<Output> outputs;
  const PackageTrailer& t = pkg.Trailer;
  if (t.FlashControlSize > 0) outputs.push_back({"flash-control.ocx", false, t.FlashControlSize, 0, pkg.FlashControlStart()});
  if (t.PreviewSize > 0) outputs.push_back({"preview.bmp", false, t.PreviewSize, 0, pkg.PreviewStart()});
  if (t.BannerSize > 0) outputs.push_back({"banner.bmp", false, t.BannerSize, 0, pkg.BannerStart()});
  // The background counts as present by its compressed size, unlike the three sections above, and
  // is always passed on as compressed.
  if (t.BackgroundCompressedSize != 0) {
    outputs.push_back({"background" + SafeExt(t.BackgroundExt.Text(), "background"), true, t.BackgroundSize,
                       t.BackgroundCompressedSize, pkg.BackgroundStart()});
  }
  for (size_t i = 0; i < pkg.Images.size(); ++i) {
    const ImageEntry& e = pkg.Images[i];
    // The inner Numbered call builds a label such as "item-004", so that a warning about the
    // extension says which entry it concerns.
    outputs.push_back({Numbered("item", i, SafeExt(e.Ext.Text(), Numbered("item", i, ""))), e.Compressed(), e.Size,
                       e.CompressedSize, pkg.PositionOf(e)});
  }
  for (size_t i = 0; i < pkg.Masks.size(); ++i) {
    const MaskEntry& e = pkg.Masks[i];
    // A mask's extension is derived from its format value and not from text in the package, so it
    // does not go through SafeExt.
    outputs.push_back(
        {Numbered("mask", i, MaskExt(e.Format)), e.Compressed(), e.Size, e.CompressedSize, pkg.PositionOf(e)});
  }
  for (size_t i = 0; i < pkg.Music.size(); ++i) {
    const MusicEntry& e = pkg.Music[i];
    outputs.push_back({Numbered("music", i, SafeExt(e.Ext.Text(), Numbered("music", i, ""))), e.Compressed(),
                       e.Size, e.CompressedSize, pkg.PositionOf(e)});
  }
  return outputs;
}

// A missing DIR is made private to the user; an existing one must be a
// folder. Empty on success, else what is wrong.
std::string PrepareFolder(const fs::path& dir) {
  struct stat st {};
  // stat follows links, so DIR itself may be a link to a folder. The files inside are examined
  // with lstat instead, in EntriesInTheWay.
  if (::stat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT) return "cannot use " + dir.string() + ": " + std::strerror(errno);
    std::error_code ec;
    // An error here is not looked at: if a parent is still missing, the mkdir below fails too and
    // its errno supplies the message.
    if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
    // The mode is given at creation, so there is no moment at which other users could open the new
    // folder.
    if (::mkdir(dir.c_str(), 0700) != 0) return "cannot create " + dir.string() + ": " + std::strerror(errno);
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return "cannot create " + dir.string() + ": not a folder";
  if (::access(dir.c_str(), W_OK) != 0) {
    return "cannot write into " + dir.string() + ": " + std::strerror(errno);
  }
  return {};
}

// The names already present that may not be replaced.
std::vector<std::string> EntriesInTheWay(const fs::path& dir, const std::vector<Output>& outputs, bool force) {
  // All the blocked names are collected, not just the first, so that the user sees the whole
  // conflict in one run.
  std::vector<std::string> blocked;
  for (const Output& o : outputs) {
    struct stat st {};
    // lstat looks at the entry itself, so a link is found even when its target is missing, and
    // with --force it is refused as something other than a regular file.
    if (::lstat((dir / o.name).c_str(), &st) != 0) continue;
    if (!force) {
      blocked.push_back(o.name + " already exists (--force replaces regular files)");
    } else if (!S_ISREG(st.st_mode)) {
      blocked.push_back(o.name + " exists and is not a regular file");
    }
  }
  return blocked;
}

// Parses the options, reads the package, plans the outputs, prepares DIR, checks for conflicts and
// only then writes. Everything that can refuse the whole job comes before the first file is
// written.
int Run(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool force = false;
  int64_t maxItemSize = kMaxMediaItemSize;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if (a == "--force") {
      force = true;
    } else if (a == "--max-item-size" || a.starts_with("--max-item-size=")) {
      std::string value;
      // A longer argument is the form with '=': "--max-item-size=2G" yields "2G". Otherwise the
      // next argument is consumed as the value. If there is none, value stays empty and
      // ParseByteCount refuses it.
      if (a.size() > std::strlen("--max-item-size")) {
        value = a.substr(std::strlen("--max-item-size="));
      } else if (i + 1 < args.size()) {
        value = args[++i];
      }
      const auto parsed = ParseByteCount(value);
      if (!parsed) return UsageError(kName, "bad --max-item-size (want bytes, or a number with K, M or G)");
      maxItemSize = *parsed;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError(kName, "unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return UsageError(kName, "expected FILE and DIR");
  const std::string& file = positional[0];
  const fs::path dir = positional[1];
  Package pkg;
  try {
    pkg = ReadPackage(file);
  } catch (const PackageOpenError& e) {
    std::cerr << "glimmerbox extract: " << e.what() << "\n";
    return 1;
  } catch (const BrokenPackage& e) {
    return BrokenPackageError(kName, file, e.Detail());
  }
  const std::vector<Output> outputs = PlanOutputs(pkg);
  if (const std::string problem = PrepareFolder(dir); !problem.empty()) {
    std::cerr << "glimmerbox extract: " << problem << "\n";
    return 1;
  }
  if (const auto blocked = EntriesInTheWay(dir, outputs, force); !blocked.empty()) {
    // Each string in blocked is the name followed by the reason, so joining it to dir prints the
    // full path and then the reason.
    for (const auto& b : blocked) std::cerr << "glimmerbox extract: " << (dir / b).string() << "\n";
    std::cerr << "glimmerbox extract: nothing written\n";
    return 1;
  }
  int failures = 0;
  const ExtractOptions options{maxItemSize, force};
  // A failed item does not end the loop: the others are still written, and any failure makes the
  // exit status 1.
  for (const Output& o : outputs) {
    const std::string dest = (dir / o.name).string();
    const ExtractResult r = ExtractItem(file, dest, o.compressed, o.size, o.compressedSize, o.position, options);
    if (r) {
      // Paths written go to stdout and problems to stderr, so the output can be used as a list of
      // the files made.
      std::cout << dest << "\n";
      continue;
    }
    std::string reason = r.Reason();
    if (r.Failure() == ExtractFailure::TooLarge) {
      // For this failure the general reason is replaced by one with the declared size, the limit
      // in force and the option that changes it.
      reason = "declared size of " + std::to_string(o.size) + " bytes is over the limit of " +
               std::to_string(maxItemSize) + " bytes (--max-item-size)";
    }
    std::cerr << "glimmerbox extract: " << o.name << ": not written: " << reason << "\n";
    ++failures;
  }
  return failures ? 1 : 0;
}
// Run has internal linkage, so this object, constructed at program start, is what makes it
// reachable as a command.
const CommandRegistrar kRegistrar(kName, "write a saver's items, masks, music and pictures to a folder", Run);

}  // namespace
}  // namespace glimmer::tool
