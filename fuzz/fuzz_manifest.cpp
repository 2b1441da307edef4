// libFuzzer target for the build manifest reader: arbitrary text read as a
// manifest whose folder holds a few files, a subfolder, a FIFO and symlinks
// leading out of it. A finding is a crash, a leak, any exception but
// ManifestError escaping, or a path in the plan that leaves the folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "Manifest.h"

namespace {

namespace fs = std::filesystem;
using namespace glimmer;

fs::path MakeFolder() {
  std::string pattern = (fs::temp_directory_path() / "fuzz-manifest-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
  const fs::path dir = fs::canonical(pattern);
  for (const char* name : {"a.jpg", "b.png", "m.gif", "t.wav", "bg.bmp", "ctl.ocx", "player"}) {
    std::ofstream(dir / name) << "data of " << name;
  }
  fs::create_directory(dir / "sub");
  std::ofstream(dir / "sub" / "c.jpg") << "data";
  fs::create_directory_symlink("/etc", dir / "out");
  fs::create_directory_symlink("..", dir / "up");
  fs::create_symlink("/etc/hostname", dir / "secret.jpg");
  fs::create_symlink("a.jpg", dir / "link.jpg");
  ::mkfifo((dir / "pipe.jpg").c_str(), 0600);
  return dir;
}

const fs::path& Folder() {
  static const fs::path folder = MakeFolder();
  return folder;
}

void RequireInside(const std::string& path) {
  if (path.empty()) return;
  const fs::path rel = fs::path(path).lexically_relative(Folder());
  if (rel.empty() || *rel.begin() == "..") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tool::BuildPlan plan;
  try {
    plan = tool::ParseManifest(text, (Folder() / "show.json").string(), Folder());
  } catch (const tool::ManifestError&) {
    return 0;
  }
  const PackageContent& c = plan.Content;
  for (const auto& i : c.Images) RequireInside(i.File);
  for (const auto& m : c.Masks) RequireInside(m.File);
  for (const auto& s : c.Music) RequireInside(s.File);
  for (const auto* f : {&c.FlashControlFile, &c.PreviewFile, &c.BannerFile, &c.BackgroundFile}) RequireInside(*f);
  RequireInside(plan.Output);
  RequireInside(plan.Stub);
  return 0;
}
