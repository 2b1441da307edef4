// Windows metafiles, drawn at the size the picture is shown at, over white
// paper as clip art is: WMF by libwmf's raster device, EMF through
// libemf2svg to an SVG document that librsvg draws.
#include <emf2svg.h>
extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "gfx/CodecCommon.h"
#include "gfx/PixelMath.h"
#include "gfx/SvgRender.h"

namespace glimmer::codec {

namespace {

// Neither library promises to be usable from two threads at once (libwmf
// keeps font state, libemf2svg was written for a command-line tool).
std::mutex& ConverterLock() {
  static std::mutex lock;
  return lock;
}

constexpr unsigned kWmfDpi = 96;
constexpr Pixel kPaper = 0xFFFFFFFFu;

// The size to draw at: what the caller needs for the natural size, or the
// natural size.
std::pair<int, int> DrawSize(const SizedPicture& out, const NeededSize* needed) {
  CheckPictureSize(out.NaturalWidth, out.NaturalHeight);
  std::pair<int, int> size{out.NaturalWidth, out.NaturalHeight};
  if (needed != nullptr && *needed) {
    const auto [w, h] = (*needed)(out.NaturalWidth, out.NaturalHeight);
    if (w > 0 && h > 0) size = {w, h};
  }
  CheckPictureSize(size.first, size.second);
  return size;
}

struct WmfApi {
  wmfAPI* api = nullptr;
  ~WmfApi() {
    if (api != nullptr) wmf_api_destroy(api);
  }
};

// The length of a well-formed PNG file (one libwmf wrote) up to its IEND.
size_t PngLength(const unsigned char* png) {
  size_t at = 8;
  for (;;) {
    const size_t length = (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) | (size_t{png[at + 2]} << 8) | png[at + 3];
    const bool end = std::memcmp(png + at + 4, "IEND", 4) == 0;
    at += 12 + length;
    if (end) return at;
  }
}

// libwmf's raster device, which keeps colours exact (its SVG device rounds
// them to the nearest named one). The picture comes as a PNG file in memory.
std::vector<unsigned char> WmfToPng(std::span<const uint8_t> data, const NeededSize* needed, SizedPicture& out) {
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  // No messages: a picture that cannot be read is skipped without a word.
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  WmfApi w;
  if (wmf_api_create(&w.api, flags, &options) != wmf_E_None || w.api == nullptr) {
    w.api = nullptr;  // a failed create has freed its own
    throw PictureError("WMF: the metafile library cannot start (fonts missing?)");
  }
  std::vector<unsigned char> bytes(data.begin(), data.end());  // the library wants it writable
  wmfD_Rect bbox{};
  unsigned int width = 0, height = 0;
  if (wmf_mem_open(w.api, bytes.data(), static_cast<long>(bytes.size())) != wmf_E_None ||
      wmf_scan(w.api, 0, &bbox) != wmf_E_None ||
      wmf_display_size(w.api, &width, &height, kWmfDpi, kWmfDpi) != wmf_E_None) {
    throw PictureError("damaged WMF picture");
  }
  out.NaturalWidth = static_cast<int>(std::min(width, 1u << 30));
  out.NaturalHeight = static_cast<int>(std::min(height, 1u << 30));
  const auto [drawW, drawH] = DrawSize(out, needed);
  wmf_gd_t* device = WMF_GD_GetData(w.api);
  device->type = wmf_gd_png;
  device->flags |= WMF_GD_OUTPUT_MEMORY;  // in the library's memory, freed with its handle
  device->bbox = bbox;
  device->width = static_cast<unsigned>(drawW);
  device->height = static_cast<unsigned>(drawH);
  const wmf_error_t played = wmf_play(w.api, 0, &bbox);
  if (played != wmf_E_None || device->memory == nullptr) throw PictureError("damaged WMF picture");
  const auto* start = reinterpret_cast<const unsigned char*>(device->memory);
  return std::vector<unsigned char>(start, start + PngLength(start));
}

std::string EmfToSvg(std::span<const uint8_t> data) {
  // libemf2svg reads whatever it is given; an EMF starts with its header
  // record (type 1, at least 88 bytes) carrying the signature " EMF".
  constexpr size_t kHeaderBytes = 88;
  constexpr uint8_t kType[4] = {1, 0, 0, 0};
  if (data.size() < kHeaderBytes || std::memcmp(data.data(), kType, 4) != 0 ||
      std::memcmp(data.data() + 40, " EMF", 4) != 0) {
    throw PictureError("not an EMF picture");
  }
  generatorOptions options{};
  options.nameSpace = const_cast<char*>("");  // a prefix would be allocated and never freed
  options.svgDelimiter = true;
  options.emfplus = true;
  std::vector<char> bytes(data.begin(), data.end());
  char* text = nullptr;
  size_t length = 0;
  const int ok = emf2svg(bytes.data(), bytes.size(), &text, &length, &options);
  const std::string svg = text != nullptr ? std::string(text, length) : std::string();
  std::free(text);
  if (ok == 0 || svg.empty()) throw PictureError("damaged EMF picture");
  return svg;
}

int Whole(double v) { return std::max(1, static_cast<int>(std::lround(std::min(v, 1e9)))); }

}  // namespace

void DecodeMetafile(std::span<const uint8_t> data, bool enhanced, const NeededSize* needed, SizedPicture& out) {
  if (!enhanced) {
    std::vector<unsigned char> png;
    {
      std::lock_guard<std::mutex> hold(ConverterLock());
      png = WmfToPng(data, needed, out);
    }
    out.Pixels = DecodePng(png);
    for (int y = 0; y < out.Pixels.Height(); ++y) {
      Pixel* row = out.Pixels.Row(y);
      for (int x = 0; x < out.Pixels.Width(); ++x) row[x] = Opaque(BlendColour(kPaper, row[x], row[x] >> 24));
    }
    return;
  }
  std::string svg;
  {
    std::lock_guard<std::mutex> hold(ConverterLock());
    svg = EmfToSvg(data);
  }
  const std::span<const uint8_t> document(reinterpret_cast<const uint8_t*>(svg.data()), svg.size());
  out.Pixels = RenderSvg(
      document,
      [&](double w, double h) {
        if (w <= 0 || h <= 0) throw PictureError("metafile without a size");
        out.NaturalWidth = Whole(w);
        out.NaturalHeight = Whole(h);
        return DrawSize(out, needed);
      },
      kPaper);
}

}  // namespace glimmer::codec
