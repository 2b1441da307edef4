// The demo saver's content, drawn and composed by the tool itself: pictures
// of several sizes and formats with captions, a mask, a gradient
// background, preview and banner pictures and a short generated tune.
#pragma once

#include <cstdint>
#include <vector>

#include "package/PackageWriter.h"

namespace glimmer::tool {

PackageContent DemoContent();

// A mono 16-bit PCM WAV file of a short tune (about three seconds).
std::vector<uint8_t> DemoTuneWav();

}  // namespace glimmer::tool
