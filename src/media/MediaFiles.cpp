/*
 * Builds WAV and AVI files in memory. Both encoders write through RiffWriter: Open leaves a zero
 * size and returns its position, and Close patches it, so nested chunks must be closed innermost
 * first and Take comes last. SynthesizeTune makes samples in the form EncodeWav accepts.
 * EncodeMjpegAvi compresses the frames first, then writes the headers, the frame chunks and an
 * index of their offsets.
 */
#include "media/MediaFiles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "gfx/ImageCodec.h"
#include "gfx/ByteOrder.h"

namespace glimmer {

namespace {

// Appends little-endian RIFF structures; chunk sizes are patched when a
// chunk or list is closed.
class RiffWriter {
 public:
  // Appends exactly four characters, so shorter names need padding, as in "fmt ".
  void Tag(std::string_view fourcc) { bytes_.insert(bytes_.end(), fourcc.begin(), fourcc.begin() + 4); }
  void U32(uint32_t v) {
    const size_t at = bytes_.size();
    bytes_.resize(at + 4);
    le::PutU32(&bytes_[at], v);
  }
  void U16(uint16_t v) {
    const size_t at = bytes_.size();
    bytes_.resize(at + 2);
    le::PutU16(&bytes_[at], v);
  }
  void Bytes(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  // Starts a chunk (or, with a list type, a list); returns its size field's
  // position for Close.
  size_t Open(std::string_view fourcc, std::string_view listType = {}) {
    Tag(fourcc);
    const size_t sizeAt = bytes_.size();
    U32(0);
    if (!listType.empty()) Tag(listType);
    return sizeAt;
  }
  void Close(size_t sizeAt) {
    // The size leaves out the tag and the size field itself. A 5-byte payload gets size 5 and then
    // one zero byte, which only the enclosing chunks count, as they close later. Testing the total
    // length works because each chunk starts at an even offset.
    le::PutU32(&bytes_[sizeAt], static_cast<uint32_t>(bytes_.size() - sizeAt - 4));
    if (bytes_.size() % 2 != 0) bytes_.push_back(0);
  }
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int sampleRate) {
  RiffWriter w;
  const size_t riff = w.Open("RIFF", "WAVE");
  const size_t fmt = w.Open("fmt ");
  w.U16(1);  // PCM
  w.U16(1);  // mono
  w.U32(static_cast<uint32_t>(sampleRate));
  // Bytes per second at two bytes a sample: 44100 Hz gives 88200. The next two fields are the
  // bytes per sample frame and the bits per sample.
  w.U32(static_cast<uint32_t>(sampleRate) * 2);
  w.U16(2);
  w.U16(16);
  w.Close(fmt);
  const size_t data = w.Open("data");
  for (int16_t s : samples) w.U16(static_cast<uint16_t>(s));
  w.Close(data);
  w.Close(riff);
  return w.Take();
}

std::vector<int16_t> SynthesizeTune(const std::vector<TuneNote>& notes, double eighthSeconds, int sampleRate) {
  std::vector<int16_t> samples;
  for (const TuneNote& n : notes) {
    // Equal temperament around note 69 at 440 Hz; 12 notes up, 81 gives 880 Hz.
    const double freq = 440.0 * std::pow(2.0, (n.Note - 69) / 12.0);
    // The fraction of a sample is dropped: 8000 Hz, 0.25 s and 2 eighths give 4000 samples. A
    // count of zero or less adds nothing.
    const int count = static_cast<int>(sampleRate * eighthSeconds * n.Eighths);
    for (int i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / sampleRate;
      // Time restarts at 0 for each note: the level rises from silence over the first 5 ms, which
      // avoids a click, while the decay brings it to about 5% after one second.
      const double envelope = std::min(1.0, t * 200) * std::exp(-3.0 * t);
      const double wave = std::sin(2 * std::numbers::pi * freq * t) + 0.3 * std::sin(4 * std::numbers::pi * freq * t);
      // The two sines sum to at most 1.3, so the peak stays below 11700 and fits 16 bits.
      samples.push_back(static_cast<int16_t>(9000 * envelope * wave));
    }
  }
  return samples;
}

std::vector<uint8_t> EncodeMjpegAvi(const std::vector<Bitmap32>& frames, int framesPerSecond, int quality) {
  // Both are needed below: frames[0] gives the picture size, and the rate is a divisor.
  if (frames.empty() || framesPerSecond <= 0) throw std::invalid_argument("a clip needs frames and a frame rate");
  const auto width = static_cast<uint32_t>(frames[0].Width());
  const auto height = static_cast<uint32_t>(frames[0].Height());
  const auto count = static_cast<uint32_t>(frames.size());
  std::vector<std::vector<uint8_t>> jpegs;
  size_t largest = 0;
  for (const Bitmap32& f : frames) {
    // Encoded ahead of any writing because the headers state the largest frame's size.
    jpegs.push_back(EncodeJpeg(f, quality));
    largest = std::max(largest, jpegs.back().size());
  }
  // The 8 bytes are the tag and size field in front of each frame.
  const auto bufferSize = static_cast<uint32_t>(largest + 8);

  RiffWriter w;
  const size_t riff = w.Open("RIFF", "AVI ");
  const size_t hdrl = w.Open("LIST", "hdrl");
  const size_t avih = w.Open("avih");
  // Microseconds per frame, rounded down: 30 frames a second give 33333.
  w.U32(1000000u / static_cast<uint32_t>(framesPerSecond));
  w.U32(bufferSize * static_cast<uint32_t>(framesPerSecond));
  w.U32(0);
  w.U32(0x10);  // has an index
  w.U32(count);
  w.U32(0);
  w.U32(1);  // streams
  w.U32(bufferSize);
  w.U32(width);
  w.U32(height);
  for (int i = 0; i < 4; ++i) w.U32(0);
  w.Close(avih);
  const size_t strl = w.Open("LIST", "strl");
  const size_t strh = w.Open("strh");
  w.Tag("vids");
  w.Tag("MJPG");
  w.U32(0);  // flags
  w.U32(0);  // priority, language
  w.U32(0);  // initial frames
  // The frame rate is the next field divided by this one.
  w.U32(1);  // scale
  w.U32(static_cast<uint32_t>(framesPerSecond));
  w.U32(0);  // start
  w.U32(count);
  w.U32(bufferSize);
  w.U32(UINT32_MAX);  // quality: default
  w.U32(0);           // sample size
  // Four 16-bit edges of the target rectangle: left, top, right, bottom.
  w.U16(0);
  w.U16(0);
  w.U16(static_cast<uint16_t>(width));
  w.U16(static_cast<uint16_t>(height));
  w.Close(strh);
  const size_t strf = w.Open("strf");
  // A BITMAPINFOHEADER, whose first field is its own length of 40 bytes.
  w.U32(40);
  w.U32(width);
  w.U32(height);
  w.U16(1);
  w.U16(24);
  w.Tag("MJPG");
  w.U32(width * height * 3);
  for (int i = 0; i < 4; ++i) w.U32(0);
  w.Close(strf);
  w.Close(strl);
  w.Close(hdrl);

  const size_t movi = w.Open("LIST", "movi");
  const size_t moviTag = movi + 4;  // index offsets count from the list type
  std::vector<std::pair<uint32_t, uint32_t>> index;
  for (const auto& jpeg : jpegs) {
    // Taken before Open, so the offset points at the chunk's tag. The first frame is at 4; if it
    // has 101 bytes, the second is at 4 + 8 + 101 + 1 = 114, while the index keeps the unpadded
    // 101.
    index.emplace_back(static_cast<uint32_t>(w.Size() - moviTag), static_cast<uint32_t>(jpeg.size()));
    const size_t chunk = w.Open("00dc");
    w.Bytes(jpeg);
    w.Close(chunk);
  }
  w.Close(movi);
  const size_t idx1 = w.Open("idx1");
  for (const auto& [offset, size] : index) {
    w.Tag("00dc");
    w.U32(0x10);  // key frame
    w.U32(offset);
    w.U32(size);
  }
  w.Close(idx1);
  w.Close(riff);
  return w.Take();
}

}  // namespace glimmer
