// What `build` checks in a saver's content before writing it: extensions
// that cannot be a file name, links the player will never open (or opens
// only in part), pictures the player cannot decode, and movies and music
// GStreamer cannot play here. Each finding is a
// warning, or an error with --strict.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "package/PackageWriter.h"

namespace glimmer::tool {

struct Finding {
  std::string Where;    // "items[2] (photo.jpg)", "texts.Exitlink"
  std::string Message;  // already safe to print
};

// Replaces every item, music and background extension that is not plain
// with ".bin", one finding each.
std::vector<Finding> PlainExtensions(PackageContent& content);
// Website, F1link, Exitlink and Bannerlink as the player would open them.
std::vector<Finding> LinkFindings(const PackageContent& content);
// Decodes every picture item, mask, the background, preview and banner, one
// at a time.
std::vector<Finding> PictureFindings(const PackageContent& content);
// Opens every movie and music file given by name with GStreamer, one at a
// time. Flash movies are left out (the player does not play them through
// GStreamer).
std::vector<Finding> MediaFindings(const PackageContent& content);

}  // namespace glimmer::tool
