#include "package/PackageWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "gfx/ByteOrder.h"
#include "package/ItemExtraction.h"

namespace glimmer {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

int32_t Checked32(int64_t v, const char* what) {
  if (v < 0 || v > kMaxPosition) throw std::length_error(std::string(what) + " does not fit a 32-bit position");
  return static_cast<int32_t>(v);
}

void Append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Packs item data (deflated or stored) and fills the entry's size fields.
template <class Item>
std::vector<uint8_t> ItemBytes(const Item& item, decltype(Item::Entry)& entry) {
  entry.Size = Checked32(static_cast<int64_t>(item.Data.size()), "item");
  if (item.Compress) {
    auto packed = DeflateBytes(item.Data);
    entry.CompressedSize = Checked32(static_cast<int64_t>(packed.size()), "item");
    return packed;
  }
  entry.CompressedSize = 0;
  return item.Data;
}

// One section: the table, then every item's data. base is the position
// the entries' Start counts from; sectionStart is where the section begins.
template <class Item, size_t N, std::array<uint8_t, N> (*Encode)(const decltype(Item::Entry)&)>
std::vector<uint8_t> Section(const std::vector<Item>& items, int64_t sectionStart, int64_t base) {
  std::vector<uint8_t> data;
  std::vector<decltype(Item::Entry)> entries;
  int64_t pos = sectionStart + static_cast<int64_t>(items.size() * N);
  for (const Item& item : items) {
    auto entry = item.Entry;
    auto bytes = ItemBytes(item, entry);
    entry.Start = Checked32(pos - base, "item position");
    pos += static_cast<int64_t>(bytes.size());
    Append(data, bytes);
    entries.push_back(entry);
  }
  std::vector<uint8_t> section;
  for (const auto& e : entries) Append(section, Encode(e));
  Append(section, data);
  return section;
}

}  // namespace

std::vector<uint8_t> WritePackage(const PackageContent& c) {
  PackageTrailer t = c.Trailer;
  std::vector<uint8_t> out;
  Append(out, c.FlashControl);
  t.FlashControlSize = Checked32(static_cast<int64_t>(c.FlashControl.size()), "Flash control file");
  Append(out, c.Preview);
  t.PreviewSize = Checked32(static_cast<int64_t>(c.Preview.size()), "preview picture");
  Append(out, c.Banner);
  t.BannerSize = Checked32(static_cast<int64_t>(c.Banner.size()), "banner picture");

  auto images = Section<ImageItem, kImageEntrySize, EncodeImageEntry>(c.Images, static_cast<int64_t>(out.size()), 0);
  t.ImageCount = Checked32(static_cast<int64_t>(c.Images.size()), "ImageCount");
  t.ImageSectionSize = Checked32(static_cast<int64_t>(images.size()), "image section");
  Append(out, images);

  auto masks = Section<MaskItem, kMaskEntrySize, EncodeMaskEntry>(c.Masks, static_cast<int64_t>(out.size()), 0);
  t.MaskCount = Checked32(static_cast<int64_t>(c.Masks.size()), "MaskCount");
  t.MaskSectionSize = Checked32(static_cast<int64_t>(masks.size()), "mask section");
  Append(out, masks);

  if (c.Background.empty()) {
    t.BackgroundCompressedSize = 0;
    t.BackgroundSize = 0;
  } else {
    auto packed = DeflateBytes(c.Background);
    t.BackgroundSize = Checked32(static_cast<int64_t>(c.Background.size()), "background picture");
    t.BackgroundCompressedSize = Checked32(static_cast<int64_t>(packed.size()), "background picture");
    Append(out, packed);
  }

  const auto musicStart = static_cast<int64_t>(out.size());
  auto music = Section<MusicItem, kMusicEntrySize, EncodeMusicEntry>(c.Music, musicStart, musicStart);
  t.MusicCount = Checked32(static_cast<int64_t>(c.Music.size()), "MusicCount");
  t.MusicSectionSize = Checked32(static_cast<int64_t>(music.size()), "music section");
  Append(out, music);

  for (const std::string& text : c.ExtraData) {
    if (text.size() > kMaxExtraDataText) throw std::length_error("ExtraData text longer than 65535 bytes");
    uint8_t len[2];
    le::PutU16(len, static_cast<uint16_t>(text.size()));
    Append(out, len);
    Append(out, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }

  t.PackageSize = Checked32(static_cast<int64_t>(out.size() + kTailSize), "package");
  Append(out, EncodeTrailer(t));
  Append(out, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kPackageMark.data()), kPackageMarkSize));
  return out;
}

void WriteSaver(const std::string& stubPath, const std::string& outPath, std::span<const uint8_t> package) {
  std::ifstream in(stubPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + stubPath + ": " + std::strerror(errno));
  std::vector<uint8_t> stub((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (static_cast<int64_t>(stub.size()) + static_cast<int64_t>(package.size()) > kMaxPosition) {
    throw std::length_error("the saver would be 2 GiB or larger");
  }
  struct stat st {};
  const bool executable = ::stat(stubPath.c_str(), &st) == 0 && (st.st_mode & 0111) != 0;
  {
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + outPath + ": " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
    out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + outPath);
  }
  if (executable) ::chmod(outPath.c_str(), 0755);
}

}  // namespace glimmer
