#include "media/SwfHeader.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>

#include "gfx/ByteOrder.h"

namespace glimmer {

namespace {

// The head of the file is enough for every header field: compressed or not,
// the first bytes of the body come from the first bytes of the stream.
constexpr size_t kHeadBytes = 65536;
constexpr size_t kMovieFieldBytes = kSwfHeaderSize + 4;
// The LZMA decoder allocates the dictionary the header asks for; movies use
// a few MiB, a hostile header asks for 4 GiB.
constexpr uint64_t kLzmaMemoryLimit = 128u << 20;

std::vector<uint8_t> ReadHead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SwfError("cannot open " + path);
  std::vector<uint8_t> head(kHeadBytes);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

std::vector<uint8_t> InflateHead(std::span<const uint8_t> stream, size_t count) {
  std::vector<uint8_t> out(count);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw SwfError("zlib");
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = Z_OK;
  while (z.avail_out > 0 && rc == Z_OK) rc = inflate(&z, Z_NO_FLUSH);
  const size_t produced = out.size() - z.avail_out;
  inflateEnd(&z);
  if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw SwfError("damaged zlib stream");
  out.resize(produced);
  return out;
}

// "ZWS": compressed length (4 bytes), LZMA properties (5 bytes), then the
// raw LZMA data. The decoder of the .lzma format reads the properties
// followed by an uncompressed size, given here as unknown.
std::vector<uint8_t> LzmaHead(std::span<const uint8_t> file, size_t count) {
  if (file.size() < 17) throw SwfError("LZMA header cut short");
  std::vector<uint8_t> input(file.begin() + 12, file.begin() + 17);
  input.insert(input.end(), 8, 0xFF);
  input.insert(input.end(), file.begin() + 17, file.end());
  lzma_stream z = LZMA_STREAM_INIT;
  if (lzma_alone_decoder(&z, kLzmaMemoryLimit) != LZMA_OK) throw SwfError("lzma");
  std::vector<uint8_t> out(count);
  z.next_in = input.data();
  z.avail_in = input.size();
  z.next_out = out.data();
  z.avail_out = out.size();
  lzma_ret rc = LZMA_OK;
  while (z.avail_out > 0 && rc == LZMA_OK) rc = lzma_code(&z, LZMA_FINISH);
  const size_t produced = out.size() - z.avail_out;
  lzma_end(&z);
  if (rc != LZMA_OK && rc != LZMA_STREAM_END && rc != LZMA_BUF_ERROR) throw SwfError("damaged or oversized LZMA stream");
  out.resize(produced);
  return out;
}

// The unsigned field of width bits starting at bit start (bit 0 is the most
// significant bit of bytes[0]).
uint32_t BitField(std::span<const uint8_t> bytes, int start, int width) {
  uint32_t value = 0;
  for (int k = start; k < start + width; ++k) {
    const uint8_t byte = bytes[static_cast<size_t>(k / 8)];
    value = value << 1 | ((byte >> (7 - k % 8)) & 1u);
  }
  return value;
}

int Nbits(std::span<const uint8_t> header) { return header[0] >> 3; }

SwfHeader HeaderOf(std::span<const uint8_t> body) {
  if (body.size() < kSwfHeaderSize) throw SwfError("movie header cut short");
  SwfHeader header{};
  std::copy_n(body.begin(), kSwfHeaderSize, header.begin());
  return header;
}

}  // namespace

std::vector<uint8_t> SwfBody(std::span<const uint8_t> file, size_t count) {
  if (file.size() < 8) throw SwfError("not a movie");
  const bool cws = file[0] == 'C' && file[1] == 'W' && file[2] == 'S';
  const bool zws = file[0] == 'Z' && file[1] == 'W' && file[2] == 'S';
  if (cws) return InflateHead(file.subspan(8), count);
  if (zws) return LzmaHead(file, count);
  const size_t n = std::min(count, file.size() - 8);
  return std::vector<uint8_t>(file.begin() + 8, file.begin() + 8 + static_cast<long>(n));
}

SwfHeader ReadSwfHeader(const std::string& path) { return HeaderOf(SwfBody(ReadHead(path), kSwfHeaderSize)); }

int SwfFrameWidth(const SwfHeader& header) {
  const int n = Nbits(header);
  return static_cast<int>(BitField(header, 5 + n, n) / 20);
}

int SwfFrameHeight(const SwfHeader& header) {
  const int n = Nbits(header);
  return static_cast<int>(BitField(header, 5 + 3 * n, n) / 20);
}

SwfMovie ParseSwfMovie(std::span<const uint8_t> file) {
  const std::vector<uint8_t> body = SwfBody(file, kMovieFieldBytes);
  const SwfHeader header = HeaderOf(body);
  const size_t rectBytes = static_cast<size_t>((5 + 4 * Nbits(header) + 7) / 8);
  if (body.size() < rectBytes + 4) throw SwfError("frame rate and count cut short");
  SwfMovie movie;
  movie.Width = SwfFrameWidth(header);
  movie.Height = SwfFrameHeight(header);
  movie.FrameRate = body[rectBytes + 1] + body[rectBytes] / 256.0;
  movie.FrameCount = le::U16(&body[rectBytes + 2]);
  return movie;
}

SwfMovie ReadSwfMovie(const std::string& path) { return ParseSwfMovie(ReadHead(path)); }

}  // namespace glimmer
