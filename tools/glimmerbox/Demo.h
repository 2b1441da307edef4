// The demo saver's content, drawn and composed by the tool itself: pictures
// of several sizes and formats with captions, a mask, a gradient
// background, preview and banner pictures, a short video clip and a
// generated tune.
#pragma once

#include <cstdint>
#include <vector>

#include "package/PackageWriter.h"

namespace glimmer::tool {

PackageContent DemoContent();

// A mono 16-bit PCM WAV file of a short tune (about three seconds).
std::vector<uint8_t> DemoTuneWav();
// A three-second Motion-JPEG AVI clip of a bouncing ball, 320 x 240.
std::vector<uint8_t> DemoClipAvi();

}  // namespace glimmer::tool
