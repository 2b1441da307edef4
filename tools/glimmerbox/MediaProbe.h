// Whether GStreamer on this machine can play a movie or music file, asked of
// its discoverer (the same elements the player's media backend uses), so
// that `build` can name a file that would silently never play.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace glimmer::tool {

enum class MediaNeed { Video, Music };

// Nothing when the file opens and has a stream the item needs (any audio or
// video stream for a video item, an audio stream for music); otherwise why
// not, safe to print. A file that takes longer than timeout to open counts
// as unplayable.
std::optional<std::string> WhyMediaCannotPlay(const std::string& path, MediaNeed need,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(15));

}  // namespace glimmer::tool
