#include "gfx/MetafileFixtures.h"

#include <algorithm>
#include <initializer_list>

#include "gfx/CodecCommon.h"

namespace glimmer::fixtures {

namespace {

using codec::PutLe16;
using codec::PutLe32;

// A metafile colour: 0x00BBGGRR.
uint32_t ColorRef(Pixel p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

// WMF records: size in 16-bit words (with the 6-byte head), function, words.
void WmfRecord(std::vector<uint8_t>& v, uint16_t function, std::initializer_list<uint32_t> words) {
  PutLe32(v, 3 + static_cast<uint32_t>(words.size()));
  PutLe16(v, function);
  for (uint32_t w : words) PutLe16(v, w);
}

void WmfBrush(std::vector<uint8_t>& v, Pixel colour) {
  const uint32_t ref = ColorRef(colour);
  WmfRecord(v, 0x02FC, {0 /* BS_SOLID */, ref & 0xFFFF, ref >> 16, 0});  // META_CREATEBRUSHINDIRECT
}

// META_RECTANGLE takes bottom, right, top, left.
void WmfRectangle(std::vector<uint8_t>& v, const Rect& r) {
  WmfRecord(v, 0x041B, {static_cast<uint32_t>(r.Bottom), static_cast<uint32_t>(r.Right), static_cast<uint32_t>(r.Top),
                        static_cast<uint32_t>(r.Left)});
}

void EmfRecord(std::vector<uint8_t>& v, uint32_t type, std::initializer_list<uint32_t> values) {
  PutLe32(v, type);
  PutLe32(v, 8 + 4 * static_cast<uint32_t>(values.size()));
  for (uint32_t x : values) PutLe32(v, x);
}

void EmfBrushAndRectangle(std::vector<uint8_t>& v, uint32_t handle, Pixel colour, const Rect& r) {
  EmfRecord(v, 39, {handle, 0 /* BS_SOLID */, ColorRef(colour), 0});  // EMR_CREATEBRUSHINDIRECT
  EmfRecord(v, 37, {handle});                                         // EMR_SELECTOBJECT
  EmfRecord(v, 43, {static_cast<uint32_t>(r.Left), static_cast<uint32_t>(r.Top), static_cast<uint32_t>(r.Right),
                    static_cast<uint32_t>(r.Bottom)});  // EMR_RECTANGLE
}

}  // namespace

std::vector<uint8_t> BuildWmf(const MetafileDrawing& d) {
  std::vector<uint8_t> records;
  WmfRecord(records, 0x020B, {0, 0});                                  // META_SETWINDOWORG y, x
  WmfRecord(records, 0x020C, {static_cast<uint32_t>(d.Height), static_cast<uint32_t>(d.Width)});  // META_SETWINDOWEXT
  WmfRecord(records, 0x02FA, {5 /* PS_NULL */, 0, 0, 0, 0});           // META_CREATEPENINDIRECT: object 0
  WmfRecord(records, 0x012D, {0});                                     // META_SELECTOBJECT
  WmfBrush(records, d.Paper);                                          // object 1
  WmfRecord(records, 0x012D, {1});
  WmfRectangle(records, Rect{0, 0, d.Width, d.Height});
  WmfBrush(records, d.InkColour);                                      // object 2
  WmfRecord(records, 0x012D, {2});
  WmfRectangle(records, d.Ink);
  WmfRecord(records, 0x0000, {});                                      // META_EOF

  std::vector<uint8_t> v;
  // Placeable header: key, handle, bounding box, units per inch, reserved,
  // and the XOR of the ten words before the checksum.
  PutLe32(v, 0x9AC6CDD7);
  for (uint32_t w : {0u, 0u, 0u, static_cast<uint32_t>(d.Width), static_cast<uint32_t>(d.Height), 96u}) PutLe16(v, w);
  PutLe32(v, 0);
  uint16_t checksum = 0;
  for (size_t i = 0; i < 20; i += 2) checksum ^= static_cast<uint16_t>(v[i] | (v[i + 1] << 8));
  PutLe16(v, checksum);
  // META_HEADER: in memory, 9 words, version 3.0, size in words, objects,
  // largest record in words, no parameters.
  uint32_t largest = 0;
  for (size_t at = 0; at < records.size();) {
    const uint32_t words = records[at] | (records[at + 1] << 8) | (records[at + 2] << 16);
    largest = std::max(largest, words);
    at += 2 * words;
  }
  PutLe16(v, 1);
  PutLe16(v, 9);
  PutLe16(v, 0x0300);
  PutLe32(v, static_cast<uint32_t>((18 + records.size()) / 2));
  PutLe16(v, 3);
  PutLe32(v, largest);
  PutLe16(v, 0);
  v.insert(v.end(), records.begin(), records.end());
  return v;
}

std::vector<uint8_t> BuildEmf(const MetafileDrawing& d) {
  std::vector<uint8_t> records;
  EmfRecord(records, 37, {0x80000008});  // EMR_SELECTOBJECT of the stock NULL_PEN
  EmfBrushAndRectangle(records, 1, d.Paper, Rect{0, 0, d.Width, d.Height});
  EmfBrushAndRectangle(records, 2, d.InkColour, d.Ink);
  EmfRecord(records, 14, {0, 16, 20});  // EMR_EOF: no palette, its size last

  constexpr uint32_t kHeaderBytes = 88;
  std::vector<uint8_t> v;
  PutLe32(v, 1);  // EMR_HEADER
  PutLe32(v, kHeaderBytes);
  for (uint32_t x : {0u, 0u, static_cast<uint32_t>(d.Width), static_cast<uint32_t>(d.Height)}) PutLe32(v, x);  // bounds
  // The frame in 0.01 mm at 96 pixels per inch.
  for (uint32_t x : {0u, 0u, static_cast<uint32_t>(d.Width * 2540 / 96), static_cast<uint32_t>(d.Height * 2540 / 96)})
    PutLe32(v, x);
  PutLe32(v, 0x464D4520);  // " EMF"
  PutLe32(v, 0x10000);
  PutLe32(v, kHeaderBytes + static_cast<uint32_t>(records.size()));
  PutLe32(v, 1 + 8);  // records, the header included
  PutLe16(v, 3);      // handles, index 0 included
  PutLe16(v, 0);
  for (uint32_t x : {0u, 0u, 0u}) PutLe32(v, x);  // no description, no palette
  for (uint32_t x : {1920u, 1080u, 508u, 286u}) PutLe32(v, x);  // reference device in pixels and millimetres
  v.insert(v.end(), records.begin(), records.end());
  return v;
}

}  // namespace glimmer::fixtures
