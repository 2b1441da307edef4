// build --max-size: pictures larger than a box are stored scaled to fit it,
// turned upright, as JPEG (from JPEG) or PNG (lossless sources, alpha).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Convert.h"

namespace glimmer::tool {

struct MaxSize {
  int Width = 0;
  int Height = 0;
};

// "3840x2160" (also "X"); throws std::invalid_argument naming the option.
MaxSize ParseMaxSize(const std::string& text);

// Upright width and height of a picture file's data without decoding its
// pixels where the format allows (JPEG); decodes it otherwise. Throws
// PictureError when it cannot be read.
std::pair<int, int> UprightSize(const std::vector<uint8_t>& data, const std::string& ext);

// The picture as stored under the cap: stored as it is (after the
// conversions of PrepareStoredPicture) when it fits, else decoded, turned,
// scaled to fit the box keeping its aspect and encoded again. Note says
// what was done ("" when nothing). Throws std::runtime_error when a picture
// that needs work cannot be decoded.
StoredPicture CapPicture(std::vector<uint8_t> data, const std::string& ext, const MaxSize& cap);

// Runs job(i) for i in 0..count-1 on every core; progress(done) is called
// on the calling thread as jobs finish. A job's exception is kept and the
// first one (by index) rethrown once all have finished.
void ForEachOnEveryCore(size_t count, const std::function<void(size_t)>& job,
                        const std::function<void(size_t)>& progress);

}  // namespace glimmer::tool
