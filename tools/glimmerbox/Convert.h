// Pictures on their way into a package: formats the player does not read
// (WebP, SVG, HEIC/AVIF) become PNG or JPEG items, and camera JPEGs are
// turned upright by their EXIF orientation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmer::tool {

// Extensions converted into a player format (lower case, with the dot).
bool IsConvertibleExt(const std::string& ext);

// Whether the picture file must go through PrepareStoredPicture: a format
// the player does not read, or a JPEG whose EXIF orientation is not upright
// (only the file's head is read to find out). Other files are stored as
// they are, read while the saver is written.
bool NeedsConversion(const std::string& path, const std::string& ext);

// An item file as stored: its data, its extension, and what was done to it
// ("" when it is stored as it came).
struct StoredPicture {
  std::vector<uint8_t> Data;
  std::string Ext;
  std::string Note;
};

// WebP, SVG, HEIC/HEIF/AVIF: decoded and stored as PNG when lossless or with
// alpha, else as JPEG of quality 92; SVG rendered to fit 3840 x 2160. A JPEG
// with an EXIF orientation other than 1: turned losslessly (by whole blocks)
// where the size allows, otherwise decoded, turned and stored at quality 92;
// the EXIF segment goes with it, so the tag reads upright. Anything else is
// returned unchanged. Throws std::runtime_error when a picture to convert
// cannot be decoded.
StoredPicture PrepareStoredPicture(std::vector<uint8_t> data, const std::string& ext);

}  // namespace glimmer::tool
