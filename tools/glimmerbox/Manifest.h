// The build manifest: a JSON description of a saver (texts, the author's
// defaults, items with their captions, masks, music, background, preview,
// banner and Flash control file), read into the writer's PackageContent.
// Errors name the manifest and the field: "show.json: items[2].Duration: ...".
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "package/PackageWriter.h"

namespace glimmer::tool {

class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BuildPlan {
  PackageContent Content;
  std::string Output;  // the manifest's "output", resolved; empty when absent or given
  std::string Stub;    // the manifest's "stub", resolved; empty when absent or given
};

// What a new saver starts from before a manifest or the folder options
// change it: five seconds an item, speed 4, the first gradient, the playlist
// looping, every way of ending on, every effect enabled.
PackageContent NewSaverContent();

// What the command line gives already, so that the manifest's own value is
// neither needed nor checked.
struct ManifestUse {
  bool OutputGiven = false;
  bool StubGiven = false;
};

// File paths in the manifest are relative to its folder and must stay
// inside it once symlinks are resolved (output and stub too); items are
// checked to be regular files but read only when the package is written.
BuildPlan LoadManifest(const std::string& path, const ManifestUse& use = {});
// The same on the manifest's text; folder is the manifest's folder, already
// resolved (fs::canonical).
BuildPlan ParseManifest(std::string_view text, const std::string& path, const std::filesystem::path& folder,
                        const ManifestUse& use = {});

// Stores every item, mask and music item uncompressed (the background
// picture is always one zlib stream).
void ForceStored(PackageContent& content);

// The manifest format, for `build --help`.
extern const char* const kManifestHelp;

// Text for the package: UTF-8 to Windows-1252; throws ManifestError naming
// where when a character has no Windows-1252 form.
std::string PackageText(const std::string& utf8, const std::string& where);
// ".jpg" from "a/b.JPG" (case kept); empty when the name has none.
std::string ExtOfFile(const std::string& path);
// Mask Format by extension: 0 BMP, 1 PNG, 2 GIF, -1 unknown.
int MaskFormatOfExt(const std::string& ext);

}  // namespace glimmer::tool
