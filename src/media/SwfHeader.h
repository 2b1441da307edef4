// The frame size, frame rate and frame count of a Flash movie, read from the
// head of its file: plain ("FWS"), zlib-compressed ("CWS") or
// LZMA-compressed ("ZWS") after the first eight bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmer {

class SwfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The 17 bytes from offset 8 of the (decompressed) movie: room for the
// frame rectangle with fields of up to 31 bits.
using SwfHeader = std::array<uint8_t, 17>;
inline constexpr size_t kSwfHeaderSize = 17;

// Up to count bytes of the movie from offset 8, decompressed for "CWS" and
// "ZWS"; any other signature counts as plain. Throws SwfError for a file
// shorter than 8 bytes or a damaged stream.
std::vector<uint8_t> SwfBody(std::span<const uint8_t> file, size_t count);

// Throws SwfError when the file cannot be read or has fewer than 17 bytes
// after offset 8.
SwfHeader ReadSwfHeader(const std::string& path);

// Frame width and height in pixels: the rectangle's Xmax and Ymax in twips,
// divided by 20.
int SwfFrameWidth(const SwfHeader& header);
int SwfFrameHeight(const SwfHeader& header);

struct SwfMovie {
  int Width = 0;
  int Height = 0;
  double FrameRate = 0;  // frames per second (8.8 fixed point in the file)
  int FrameCount = 0;
  // How long the movie plays once: frame count / frame rate seconds; a
  // rate of 0 never ends by itself.
  bool Ends() const { return FrameRate > 0; }
  double Seconds() const { return FrameRate > 0 ? FrameCount / FrameRate : 0; }
};

// Size, rate and count; throws SwfError as ReadSwfHeader does, and when the
// file ends inside the rate and count that follow the rectangle.
SwfMovie ReadSwfMovie(const std::string& path);
SwfMovie ParseSwfMovie(std::span<const uint8_t> file);

}  // namespace glimmer
