// The build manifest: a JSON description of a saver (texts, the author's
// defaults, items with their captions, masks, music, background, preview,
// banner and Flash control file), read into the writer's PackageContent.
// Errors name the manifest and the field: "show.json: items[2].Duration: ...".
#pragma once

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
  std::string Output;  // from the manifest's "output"; empty when absent
  std::string Stub;    // from the manifest's "stub"; empty when absent
};

// What a new saver starts from before a manifest or the folder options
// change it: five seconds an item, speed 4, the first gradient, the playlist
// looping, every way of ending on, every effect enabled.
PackageContent NewSaverContent();

// File paths in the manifest are relative to its folder.
BuildPlan LoadManifest(const std::string& path);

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
