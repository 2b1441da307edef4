// Frame size, rate and count from the head of a Flash movie.
#include <gtest/gtest.h>

#include "SwfMovies.h"
#include "media/SwfHeader.h"
#include "package/Fixtures.h"

namespace glimmer::test {
namespace {

// Pads short input with zeros, or cuts longer input, to the fixed header size. The vector is taken
// by value, so the caller's bytes stay as they were.
SwfHeader HeaderOf(std::vector<uint8_t> bytes) {
  bytes.resize(kSwfHeaderSize);
  SwfHeader h{};
  std::copy(bytes.begin(), bytes.end(), h.begin());
  return h;
}

TEST(SwfHeader, FrameSizeFromTheRectangle) {
  // Nbits 15, Xmax 11000 and Ymax 8000 twips.
  const SwfHeader movie = HeaderOf({0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00});
  EXPECT_EQ(SwfFrameWidth(movie), 550);
  EXPECT_EQ(SwfFrameHeight(movie), 400);
  struct Case {
    uint32_t xmax, ymax;
    // Twips are divided by 20 and rounded down: 5 gives 0 and 39 gives 1. The width of 31 is the
    // largest that five bits can state, and 0 leaves fields without bits that read as 0.
    int nbits, width, height;
  } cases[] = {{5, 39, 8, 0, 1}, {20, 40, 7, 1, 2}, {0x7FFFFFFF, 0x7FFFFFFF, 31, 107374182, 107374182}, {0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    const SwfHeader h = HeaderOf(SwfBodyBytes(c.xmax, c.ymax, 0, 0, c.nbits));
    EXPECT_EQ(SwfFrameWidth(h), c.width) << c.xmax;
    EXPECT_EQ(SwfFrameHeight(h), c.height) << c.ymax;
  }
}

TEST(SwfHeader, PlainZlibAndLzmaMoviesGiveTheSameFields) {
  ScratchDir dir;
  const auto body = SwfBodyBytes(11000, 8000, 0x0C80, 36);  // 12.5 fps, 36 frames
  for (const std::string signature : {"FWS", "CWS", "ZWS"}) {
    const std::string path = dir.File("movie-" + signature + ".swf");
    WriteBytes(path, SwfFile(signature, body));
    const SwfHeader header = ReadSwfHeader(path);
    EXPECT_EQ(SwfFrameWidth(header), 550) << signature;
    EXPECT_EQ(SwfFrameHeight(header), 400) << signature;
    const SwfMovie movie = ReadSwfMovie(path);
    EXPECT_EQ(movie.Width, 550) << signature;
    EXPECT_EQ(movie.Height, 400) << signature;
    EXPECT_DOUBLE_EQ(movie.FrameRate, 12.5) << signature;
    EXPECT_EQ(movie.FrameCount, 36) << signature;
    // 36 frames / 12.5 per second = 2.88 s.
    EXPECT_DOUBLE_EQ(movie.Seconds(), 2.88) << signature;
  }
}

TEST(SwfHeader, ShortOrDamagedMoviesFail) {
  ScratchDir dir;
  const auto body = SwfBodyBytes(11000, 8000, 0x0C00, 10);
  const auto plain = SwfFile("FWS", body);
  const auto lzma = SwfFile("ZWS", body);
  auto damaged = SwfFile("CWS", body);
  // Byte 8 is the first one after the uncompressed prefix.
  damaged[8] ^= 0xFF;  // the zlib header
  auto hugeDictionary = lzma;  // asks the decoder for a 4 GiB dictionary
  // In a ZWS file the five property bytes start at offset 12; the first is followed by the
  // four-byte dictionary size, at 13.
  le::PutU32(&hugeDictionary[13], 0xFFFFFFFFu);
  const std::vector<std::vector<uint8_t>> cases = {
      std::vector<uint8_t>(plain.begin(), plain.begin() + 24),  // 16 bytes after offset 8
      Bytes("FWS"), damaged, std::vector<uint8_t>(lzma.begin(), lzma.begin() + 15), hugeDictionary};
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string path = dir.File("bad" + std::to_string(i) + ".swf");
    WriteBytes(path, cases[i]);
    EXPECT_THROW(ReadSwfHeader(path), SwfError) << "case " << i;
    EXPECT_THROW(ReadSwfMovie(path), SwfError) << "case " << i;
  }
  EXPECT_THROW(ReadSwfHeader(dir.File("missing.swf")), SwfError);
  // Nbits 31: the 17 header bytes hold the rectangle, the rate and count
  // after it are cut off.
  const auto wide = SwfFile("FWS", SwfBodyBytes(11000, 8000, 0x0C00, 10, 31));
  EXPECT_NO_THROW(ParseSwfMovie(wide));
  // The rectangle takes 5 + 4 * 31 = 129 bits, or 17 bytes, and rate and count need four more. The
  // 18 bytes kept here stop inside the rate.
  EXPECT_THROW(ParseSwfMovie(std::vector<uint8_t>(wide.begin(), wide.begin() + 8 + 18)), SwfError);
}

}  // namespace
}  // namespace glimmer::test
