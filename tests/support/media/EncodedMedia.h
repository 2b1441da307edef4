// Media files of the formats phones, cameras and the web make, encoded for
// the tests by GStreamer's own encoders (gst-launch-1.0, from
// gstreamer1.0-tools): a clip of one colour with a tone, or a tone alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimmer::test {

enum class MediaFormat {
  H264AacMp4,  // .mp4
  Vp9OpusWebm, // .webm
  VorbisOgg,   // .ogg
  OpusOgg,     // .opus
  Flac,        // .flac
  Mp3,         // .mp3
};

// The file extension of a format, with its dot.
std::string ExtensionOf(MediaFormat format);
bool IsVideoFormat(MediaFormat format);

// True when gst-launch-1.0 is on PATH.
bool CanEncodeMedia();

// Writes seconds of the format to path: video formats 320 x 180 at 25
// frames a second in colour (0xRRGGBB) with a tone; audio formats a tone.
// Throws std::runtime_error when the encoder fails.
void EncodeMedia(const std::string& path, MediaFormat format, double seconds, uint32_t colour = 0x20C040);

}  // namespace glimmer::test
