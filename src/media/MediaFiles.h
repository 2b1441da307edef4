// Writers of the media files that the demo saver and the tests make in code:
// a PCM WAV tune and a short Motion-JPEG AVI clip.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/Bitmap32.h"

namespace glimmer {

// 16-bit mono PCM.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int sampleRate);

// A tune of sine notes: (MIDI note, length in eighths of eighthSeconds).
struct TuneNote {
  int Note;
  int Eighths;
};
std::vector<int16_t> SynthesizeTune(const std::vector<TuneNote>& notes, double eighthSeconds, int sampleRate);

// An AVI with one video stream whose frames are JPEG pictures, played at
// framesPerSecond; every frame has the size of the first.
std::vector<uint8_t> EncodeMjpegAvi(const std::vector<Bitmap32>& frames, int framesPerSecond, int quality = 85);

}  // namespace glimmer
