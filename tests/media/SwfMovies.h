// Flash movie files made in code: the header of a plain, zlib- or
// LZMA-compressed movie with a given frame size, rate and count.
#pragma once

#include <lzma.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/ByteOrder.h"
#include "package/ItemExtraction.h"

namespace glimmer::test {

// The body after byte 8: the frame rectangle (fields of nbits bits), the
// 8.8 frame rate, the frame count and a few bytes of tags.
inline std::vector<uint8_t> SwfBodyBytes(uint32_t xmaxTwips, uint32_t ymaxTwips, uint16_t rate88, uint16_t frames,
                                         int nbits = 16) {
  std::vector<bool> bits;
  auto put = [&](uint32_t v, int width) {
    for (int i = width - 1; i >= 0; --i) bits.push_back(((v >> i) & 1u) != 0);
  };
  put(static_cast<uint32_t>(nbits), 5);
  put(0, nbits);
  put(xmaxTwips, nbits);
  put(0, nbits);
  put(ymaxTwips, nbits);
  std::vector<uint8_t> body((bits.size() + 7) / 8);
  for (size_t k = 0; k < bits.size(); ++k)
    if (bits[k]) body[k / 8] |= static_cast<uint8_t>(0x80u >> (k % 8));
  body.push_back(static_cast<uint8_t>(rate88 & 0xFF));
  body.push_back(static_cast<uint8_t>(rate88 >> 8));
  body.push_back(static_cast<uint8_t>(frames & 0xFF));
  body.push_back(static_cast<uint8_t>(frames >> 8));
  body.insert(body.end(), 40, 0x3F);  // tags
  return body;
}

inline std::vector<uint8_t> LzmaAlone(const std::vector<uint8_t>& data) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  lzma_stream z = LZMA_STREAM_INIT;
  if (lzma_alone_encoder(&z, &options) != LZMA_OK) throw std::runtime_error("lzma");
  std::vector<uint8_t> out(data.size() + 1024);
  z.next_in = data.data();
  z.avail_in = data.size();
  z.next_out = out.data();
  z.avail_out = out.size();
  while (lzma_code(&z, LZMA_FINISH) == LZMA_OK) {
  }
  out.resize(out.size() - z.avail_out);
  lzma_end(&z);
  return out;
}

// signature "FWS", "CWS" or "ZWS".
inline std::vector<uint8_t> SwfFile(const std::string& signature, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> file(signature.begin(), signature.end());
  file.push_back(signature == "ZWS" ? 13 : 6);
  file.resize(8);
  le::PutU32(&file[4], static_cast<uint32_t>(body.size() + 8));
  if (signature == "CWS") {
    const auto packed = DeflateBytes(body);
    file.insert(file.end(), packed.begin(), packed.end());
  } else if (signature == "ZWS") {
    // .lzma: properties (5 bytes), size (8), data; a ZWS movie keeps the
    // properties and data, preceded by the compressed data's length.
    const auto alone = LzmaAlone(body);
    file.resize(12);
    le::PutU32(&file[8], static_cast<uint32_t>(alone.size() - 13));
    file.insert(file.end(), alone.begin(), alone.begin() + 5);
    file.insert(file.end(), alone.begin() + 13, alone.end());
  } else {
    file.insert(file.end(), body.begin(), body.end());
  }
  return file;
}

}  // namespace glimmer::test
