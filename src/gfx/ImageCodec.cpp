/*
 * Routes picture bytes to the decoder chosen by file extension, without looking at the contents,
 * and supplies the size checks and file access around that. The file loaders read everything into
 * memory, then pass the bytes and the extension of the path on. Decoding for a needed size
 * branches three ways: metafiles are drawn at that size, JPEG is reduced while it decodes, and the
 * rest go through DecodePicture at full size. Loading and decoding report failure as PictureError,
 * whereas the raw byte functions throw a plain runtime_error.
 */
#include "gfx/ImageCodec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gfx/CodecCommon.h"
#include "gfx/Orientation.h"

namespace glimmer {

namespace codec {

// Each side is bounded before the product is formed, so width * height stays within 2^56 and
// cannot overflow. 16384 x 16384 is exactly the limit and passes; 20000 x 20000 is refused.
void CheckPictureSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) throw PictureError("picture has no pixels");
  // Width is also bounded on its own so that byte strides stay within int.
  if (width > (int64_t{1} << 28) || height > (int64_t{1} << 28) ||
      width * height > kMaxPicturePixels) {
    throw PictureTooLarge("picture dimensions too large");
  }
}

// Refuses a picture whose unpacked size exceeds what its data could yield at the given ratio: 1000
// bytes at a ratio of 1000 allow up to 1000000 raw bytes. The cap of 2^40 keeps the product within
// 64 bits for ratios below 2^23.
void CheckDataCanFill(size_t dataBytes, int64_t rawBytes, int64_t maxExpansion) {
  const int64_t bytes = static_cast<int64_t>(std::min<size_t>(dataBytes, size_t{1} << 40));
  if (rawBytes > bytes * maxExpansion) throw PictureTooLarge("picture data too short for its dimensions");
}

}  // namespace codec

namespace {

enum class Format { Unknown, Bmp, Ico, Jpeg, Png, Gif, Tiff, Wmf, Emf };

Format FormatOfExt(std::string_view ext) {
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  std::string e(ext);
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which bytes above 127 would be where char is signed.
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
  if (e == "bmp" || e == "dib" || e == "rle") return Format::Bmp;
  if (e == "ico") return Format::Ico;
  if (e == "jpg" || e == "jpeg" || e == "jpe" || e == "jfif") return Format::Jpeg;
  if (e == "png") return Format::Png;
  if (e == "gif") return Format::Gif;
  if (e == "tif" || e == "tiff" || e == "fax") return Format::Tiff;
  if (e == "wmf") return Format::Wmf;
  if (e == "emf") return Format::Emf;
  return Format::Unknown;
}

// The result keeps its dot. A dot before the last slash belongs to a directory, so "a.b/file" has
// no extension.
std::string_view ExtOfPath(std::string_view path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot);
}

}  // namespace

Bitmap32 DecodePicture(std::span<const uint8_t> data, std::string_view ext) {
  switch (FormatOfExt(ext)) {
    case Format::Bmp: return codec::DecodeBmp(data);
    case Format::Ico: return codec::DecodeIco(data);
    case Format::Jpeg: return codec::DecodeJpeg(data);
    case Format::Png: return codec::DecodePng(data);
    case Format::Gif: return codec::DecodeGif(data);
    case Format::Tiff: return codec::DecodeTiff(data);
    case Format::Wmf:
    case Format::Emf: {
      SizedPicture picture;
      codec::DecodeMetafile(data, FormatOfExt(ext) == Format::Emf, nullptr, picture);
      // The explicit move is needed because returning a member of a local would otherwise copy it.
      return std::move(picture.Pixels);
    }
    case Format::Unknown: break;
  }
  throw PictureError("unknown picture format");
}

Bitmap32 LoadPictureFile(const std::string& path) {
  std::vector<uint8_t> data;
  try {
    data = ReadFileBytes(path);
  } catch (const std::runtime_error& e) {
    // Only the reading is wrapped, so callers can catch one type for both stages. Decoding stays
    // outside the try, which lets PictureTooLarge through with its own type.
    throw PictureError(e.what());
  }
  return DecodePicture(data, ExtOfPath(path));
}

// For 1000 x 600 with 200 x 150 needed, 8 gives only 125 x 75, while 4 gives 250 x 150 and is
// chosen.
int JpegScaleDenom(int w, int h, int needW, int needH) {
  for (int d : {8, 4, 2}) {
    if ((w + d - 1) / d >= needW && (h + d - 1) / d >= needH) return d;
  }
  return 1;
}

SizedPicture DecodePictureForSize(std::span<const uint8_t> data, std::string_view ext, const NeededSize& needed) {
  SizedPicture out;
  DecodePictureForSize(data, ext, needed, out);
  return out;
}

void DecodePictureForSize(std::span<const uint8_t> data, std::string_view ext, const NeededSize& needed,
                          SizedPicture& out) {
  const Format format = FormatOfExt(ext);
  if (format == Format::Wmf || format == Format::Emf) {
    codec::DecodeMetafile(data, format == Format::Emf, &needed, out);  // drawn at that size, never scaled
    return;
  }
  if (format == Format::Jpeg) {
    const codec::JpegHeader header = codec::ReadJpegHeader(data);
    const bool swap = OrientationSwapsAxes(header.Orientation);
    out.NaturalWidth = swap ? header.Height : header.Width;
    out.NaturalHeight = swap ? header.Width : header.Height;
    auto [needW, needH] = needed(out.NaturalWidth, out.NaturalHeight);
    // The caller answered in upright axes but the decoder works in stored ones. A sideways 4000 x
    // 3000 file is announced as 3000 x 4000; a need of 300 x 400 becomes 400 x 300, so 1/8 (500 x
    // 375) is enough, and turning it gives 375 x 500.
    if (swap) std::swap(needW, needH);
    codec::DecodeJpegStored(data, JpegScaleDenom(header.Width, header.Height, needW, needH), out.Pixels);
    ApplyOrientation(out.Pixels, header.Orientation);
    return;
  }
  out.Pixels = DecodePicture(data, ext);
  out.NaturalWidth = out.Pixels.Width();
  out.NaturalHeight = out.Pixels.Height();
}

void LoadPictureFileForSize(const std::string& path, const NeededSize& needed, SizedPicture& out) {
  std::vector<uint8_t> data;
  try {
    data = ReadFileBytes(path);
  } catch (const std::runtime_error& e) {
    throw PictureError(e.what());
  }
  DecodePictureForSize(data, ExtOfPath(path), needed, out);
}

// For formats that are not drawn to size, the result can be larger than asked, so the caller still
// has to scale it.
Bitmap32 LoadPictureFileStretched(const std::string& path, int width, int height) {
  SizedPicture picture;
  LoadPictureFileForSize(
      path,
      [&](int nw, int nh) { return width > 0 && height > 0 ? std::pair{width, height} : std::pair{nw, nh}; },
      picture);
  return std::move(picture.Pixels);
}

bool IsSupportedPictureExt(std::string_view ext) { return FormatOfExt(ext) != Format::Unknown; }

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

void WriteFileBytes(const std::string& path, std::span<const uint8_t> data) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size()) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
  // Closing flushes buffered bytes, so a full disk may show up only here. Releasing first keeps
  // the deleter from closing the file twice.
  if (std::fclose(f.release()) != 0) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t limit) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> data;
  // Read in one piece when the size is known; grow for pipes and the like.
  if (std::fseek(f.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(f.get());
    // A size of 0 or -1 reserves nothing and leaves the work to the chunked loop below.
    if (size > 0) data.reserve(std::min(static_cast<size_t>(size), limit));
    std::rewind(f.get());
  }
  uint8_t buf[65536];
  size_t n;
  if (data.capacity() > 0) {
    data.resize(data.capacity());
    size_t got = 0;
    while (got < data.size() && (n = std::fread(data.data() + got, 1, data.size() - got, f.get())) > 0) got += n;
    // Drops the unread tail if the file turned out shorter than measured.
    data.resize(got);
  }
  while (data.size() < limit && (n = std::fread(buf, 1, std::min(sizeof buf, limit - data.size()), f.get())) > 0)
    data.insert(data.end(), buf, buf + n);
  // fread returns 0 both at the end and on failure; without this test a partial read would pass
  // for the whole file.
  if (std::ferror(f.get())) throw std::runtime_error("cannot read " + path);
  return data;
}

}  // namespace glimmer
