// glimmerbox extract: writes every item, mask, music item and picture
// section of a saver into a folder, under readable names.
#include <unistd.h>

#include <cerrno>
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
    "Usage: glimmerbox extract FILE DIR\n"
    "\n"
    "Writes the content of a saver's package into DIR (created when missing):\n"
    "  item-000.jpg ...     the slide items (pictures, Flash movies, videos)\n"
    "  mask-000.png ...     the masks\n"
    "  music-000.wav ...    the music items\n"
    "  background.EXT       the background picture\n"
    "  preview.bmp, banner.bmp, flash-control.ocx\n"
    "An extension that would leave DIR is replaced by .bin.\n"
    "\n"
    "Exit status: 0 all written, 1 FILE cannot be opened, DIR cannot be created\n"
    "or something could not be written, 2 broken package.\n";

std::string Numbered(const char* stem, size_t i, const std::string& ext) {
  char n[16];
  std::snprintf(n, sizeof n, "-%03zu", i);
  return std::string(stem) + n + ext;
}

// An extension usable in a file name of DIR.
std::string SafeExt(const std::string& ext, const std::string& what) {
  if (IsSafeExt(ext)) return Windows1252ToUtf8(ext);
  std::cerr << "glimmerbox extract: " << what << ": extension refused, written as .bin\n";
  return ".bin";
}

int Run(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if (!a.empty() && a[0] == '-') return UsageError(kName, "unknown option " + a);
    positional.push_back(a);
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
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir)) {
    std::cerr << "glimmerbox extract: cannot create " << dir.string() << "\n";
    return 1;
  }
  if (::access(dir.c_str(), W_OK) != 0) {
    std::cerr << "glimmerbox extract: cannot write into " << dir.string() << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  int failures = 0;
  auto write = [&](const std::string& name, bool compressed, int64_t size, int64_t compressedSize, int64_t pos) {
    const std::string dest = (dir / name).string();
    if (ExtractItem(file, dest, compressed, size, compressedSize, pos)) {
      std::cout << dest << "\n";
    } else {
      std::cerr << "glimmerbox extract: " << name << ": not written (package data damaged or out of range, or a write error)\n";
      ++failures;
    }
  };
  const PackageTrailer& t = pkg.Trailer;
  if (t.FlashControlSize > 0) write("flash-control.ocx", false, t.FlashControlSize, 0, pkg.FlashControlStart());
  if (t.PreviewSize > 0) write("preview.bmp", false, t.PreviewSize, 0, pkg.PreviewStart());
  if (t.BannerSize > 0) write("banner.bmp", false, t.BannerSize, 0, pkg.BannerStart());
  if (t.BackgroundCompressedSize != 0) {
    write("background" + SafeExt(t.BackgroundExt.Text(), "background"), true, t.BackgroundSize,
          t.BackgroundCompressedSize, pkg.BackgroundStart());
  }
  for (size_t i = 0; i < pkg.Images.size(); ++i) {
    const ImageEntry& e = pkg.Images[i];
    write(Numbered("item", i, SafeExt(e.Ext.Text(), Numbered("item", i, ""))), e.Compressed(), e.Size,
          e.CompressedSize, pkg.PositionOf(e));
  }
  for (size_t i = 0; i < pkg.Masks.size(); ++i) {
    const MaskEntry& e = pkg.Masks[i];
    write(Numbered("mask", i, MaskExt(e.Format)), e.Compressed(), e.Size, e.CompressedSize, pkg.PositionOf(e));
  }
  for (size_t i = 0; i < pkg.Music.size(); ++i) {
    const MusicEntry& e = pkg.Music[i];
    write(Numbered("music", i, SafeExt(e.Ext.Text(), Numbered("music", i, ""))), e.Compressed(), e.Size,
          e.CompressedSize, pkg.PositionOf(e));
  }
  return failures ? 1 : 0;
}

const CommandRegistrar kRegistrar(kName, "write a saver's items, masks, music and pictures to a folder", Run);

}  // namespace
}  // namespace glimmer::tool
