/*
 * Prepares picture files for storing in a package, choosing the route by extension. WebP, SVG and
 * HEIF pictures are decoded to a bitmap and encoded again by one shared helper as PNG or JPEG.
 * JPEGs are touched only when their EXIF orientation asks for a turn, first by moving compressed
 * blocks and, if that fails, through decoding. A cheaper test reads at most the head of a file to
 * tell whether it needs any of this.
 */
#include "Convert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include <libheif/heif.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include "gfx/ImageCodec.h"
#include "gfx/Orientation.h"
#include "gfx/SvgRender.h"

namespace glimmer::tool {

namespace {

constexpr int kLossyQuality = 92;
constexpr int kSvgBoxW = 3840, kSvgBoxH = 2160;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The Note records source, size and result, such as "WebP 800x600 -> JPEG quality 92".
StoredPicture Stored(const Bitmap32& picture, bool lossless, const std::string& what) {
  StoredPicture out;
  if (lossless) {
    out.Data = EncodePng(picture);
    out.Ext = ".png";
  } else {
    out.Data = EncodeJpeg(picture, kLossyQuality);
    out.Ext = ".jpg";
  }
  out.Note = what + " " + std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()) + " -> " +
             (lossless ? "PNG" : "JPEG quality " + std::to_string(kLossyQuality));
  return out;
}

StoredPicture FromWebp(const std::vector<uint8_t>& data) {
  WebPBitstreamFeatures f;
  // The header is read first because the bitmap must have its size before the decoder can write
  // into it.
  if (WebPGetFeatures(data.data(), data.size(), &f) != VP8_STATUS_OK) throw std::runtime_error("not a WebP picture");
  Bitmap32 b;
  b.SetSizeUninit(f.width, f.height);
  // Decodes straight into the bitmap's rows, with stride times height as the limit. BGRA bytes
  // match a Pixel (alpha in the top byte, blue in the lowest) on a little-endian machine.
  if (!WebPDecodeBGRAInto(data.data(), data.size(), b.Bytes(), static_cast<size_t>(b.Stride()) * b.Height(),
                          b.Stride()))
    throw std::runtime_error("damaged WebP picture");
  // format 2 is lossless; 1 lossy, 0 mixed (animations).
  return Stored(b, f.has_alpha || f.format == 2, f.format == 2 ? "WebP lossless" : "WebP");
}

StoredPicture FromSvg(const std::vector<uint8_t>& data) {
  Bitmap32 b = RenderSvg(data, [](double w, double h) {
    // A drawing without a usable size is given the whole box, which makes the scale 1.
    if (w <= 0 || h <= 0) w = kSvgBoxW, h = kSvgBoxH;
    // The smaller ratio wins, so both sides fit and small drawings grow: 100x50 gives min(38.4,
    // 43.2) = 38.4, thus 3840x1920.
    const double scale = std::min(kSvgBoxW / w, kSvgBoxH / h);
    // At least one pixel each way: a 10000x1 drawing scales by 0.384 and its height would
    // otherwise round to 0.
    return std::pair{std::max(1, static_cast<int>(std::lround(w * scale))),
                     std::max(1, static_cast<int>(std::lround(h * scale)))};
  });  // transparent where the drawing leaves it
  const int outW = b.Width(), outH = b.Height();
  // Cairo gives premultiplied alpha; PNG wants it straight.
  for (int y = 0; y < outH; ++y) {
    for (Pixel& p : std::span(b.Row(y), static_cast<size_t>(outW))) {
      const uint32_t a = p >> 24;
      // Alpha 0 would divide by zero, and at 255 both forms are equal.
      if (a == 0 || a == 255) continue;
      // Divides by alpha with rounding: a stored 64 at alpha 128 becomes (64 * 255 + 64) / 128 =
      // 128. The cap keeps a channel larger than its alpha from spilling into the next one.
      auto un = [&](int shift) { return std::min<uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift; };
      p = (a << 24) | un(16) | un(8) | un(0);
    }
  }
  return Stored(b, true, "SVG");
}

StoredPicture FromHeif(const std::vector<uint8_t>& data, const std::string& ext) {
  heif_context* ctx = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  // Must run on each way out below. It skips what was not yet obtained and frees the context last.
  auto cleanup = [&] {
    if (image) heif_image_release(image);
    if (handle) heif_image_handle_release(handle);
    heif_context_free(ctx);
  };
  // The context reads from the caller's buffer without copying it, so data must stay unchanged
  // until cleanup.
  heif_error err = heif_context_read_from_memory_without_copy(ctx, data.data(), data.size(), nullptr);
  // Each step runs only if the one before succeeded, so a single check below handles all three.
  if (err.code == heif_error_Ok) err = heif_context_get_primary_image_handle(ctx, &handle);
  bool alpha = false;
  if (err.code == heif_error_Ok) {
    alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    // libheif applies the file's own rotation and mirroring here.
    err = heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
  }
  if (err.code != heif_error_Ok) {
    // Copied before cleanup, since the text may belong to the context about to be freed.
    const std::string message = err.message ? err.message : "damaged picture";
    cleanup();
    throw std::runtime_error(ext + ": " + message);
  }
  const int w = heif_image_get_width(image, heif_channel_interleaved);
  const int h = heif_image_get_height(image, heif_channel_interleaved);
  int stride = 0;
  const uint8_t* src = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  Bitmap32 b;
  b.SetSizeUninit(w, h);
  for (int y = 0; y < h; ++y) {
    // Rows are found by libheif's stride, which can be larger than four bytes times the width.
    const uint8_t* s = src + static_cast<size_t>(y) * static_cast<size_t>(stride);
    Pixel* d = b.Row(y);
    for (int x = 0; x < w; ++x, s += 4)
      d[x] = static_cast<Pixel>(s[3]) << 24 | static_cast<Pixel>(s[0]) << 16 | static_cast<Pixel>(s[1]) << 8 | s[2];
  }
  // Only now may the image go: src points into it.
  cleanup();
  return Stored(b, alpha, ext == ".avif" ? "AVIF" : "HEIC");
}

// Lossless turn of a JPEG by its orientation; nullopt when the picture's
// size is not whole blocks in the direction that moves.
std::optional<std::vector<uint8_t>> TurnLosslessly(const std::vector<uint8_t>& data, int orientation) {
  // Indexed by EXIF orientation 1 to 8, with entry 0 as filler. Orientation 6, for example, needs
  // a quarter turn clockwise, hence TJXOP_ROT90.
  static const int kOps[9] = {TJXOP_NONE, TJXOP_NONE, TJXOP_HFLIP, TJXOP_ROT180, TJXOP_VFLIP,
                              TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270};
  tjhandle tj = tjInitTransform();
  if (tj == nullptr) return std::nullopt;
  tjtransform xf{};
  xf.op = kOps[orientation];
  // PERFECT makes the transform fail where partial edge blocks would stay unturned. COPYNONE drops
  // the EXIF segment, so a viewer does not turn the picture a second time.
  xf.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With out null, TurboJPEG allocates the result itself; it must be released with tjFree once
  // copied.
  const int rc = tjTransform(tj, data.data(), data.size(), 1, &out, &size, &xf, 0);
  std::optional<std::vector<uint8_t>> result;
  if (rc == 0) result.emplace(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return result;
}

StoredPicture Upright(std::vector<uint8_t> data, const std::string& ext) {
  const int orientation = JpegOrientation(data);
  // The original bytes are handed back with an empty Note, so an upright JPEG loses no quality.
  if (orientation == kOrientationUpright) return {std::move(data), ext, ""};
  StoredPicture out;
  out.Ext = ext;
  if (auto turned = TurnLosslessly(data, orientation)) {
    out.Data = std::move(*turned);
    out.Note = "EXIF orientation " + std::to_string(orientation) + " applied losslessly";
  } else {
    out.Data = EncodeJpeg(DecodePicture(data, ext), kLossyQuality);  // the decoder turns it
    out.Note = "EXIF orientation " + std::to_string(orientation) + " applied, re-encoded at quality " +
               std::to_string(kLossyQuality) + " (size not whole blocks)";
  }
  return out;
}

}  // namespace

bool IsConvertibleExt(const std::string& ext) {
  const std::string e = Lower(ext);
  return e == ".webp" || e == ".svg" || e == ".heic" || e == ".heif" || e == ".avif";
}

bool NeedsConversion(const std::string& path, const std::string& ext) {
  if (IsConvertibleExt(ext)) return true;
  const std::string e = Lower(ext);
  // Other extensions are answered without opening the file.
  if (e != ".jpg" && e != ".jpeg" && e != ".jpe" && e != ".jfif") return false;
  // The EXIF segment comes before the scan, well inside the file's head.
  constexpr size_t kHeadBytes = 256 * 1024;
  return JpegOrientation(ReadFileBytes(path, kHeadBytes)) != kOrientationUpright;
}

StoredPicture PrepareStoredPicture(std::vector<uint8_t> data, const std::string& ext) {
  // The lower-case form serves the comparisons and FromHeif, which tests for ".avif". Data stored
  // in its own format keeps the extension as given, so ".JPG" stays ".JPG".
  const std::string e = Lower(ext);
  if (e == ".webp") return FromWebp(data);
  if (e == ".svg") return FromSvg(data);
  if (e == ".heic" || e == ".heif" || e == ".avif") return FromHeif(data, e);
  if (e == ".jpg" || e == ".jpeg" || e == ".jpe" || e == ".jfif") return Upright(std::move(data), ext);
  return {std::move(data), ext, ""};
}

}  // namespace glimmer::tool
