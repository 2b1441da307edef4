#include "gfx/SvgRender.h"

#include <librsvg/rsvg.h>

#include <memory>
#include <string>

#include "gfx/CodecCommon.h"

namespace glimmer {

namespace {

struct HandleUnref {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};

[[noreturn]] void Fail(GError* error, const char* fallback) {
  const std::string message = error != nullptr ? error->message : fallback;
  if (error != nullptr) g_error_free(error);
  throw PictureError("SVG: " + message);
}

}  // namespace

Bitmap32 RenderSvg(std::span<const uint8_t> document, const SvgSizeChoice& size, Pixel under) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleUnref> handle(
      rsvg_handle_new_from_data(document.data(), document.size(), &error));
  if (!handle) Fail(error, "damaged SVG picture");
  gdouble w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h) || w <= 0 || h <= 0) w = h = 0;
  const auto [outW, outH] = size(w, h);
  codec::CheckPictureSize(outW, outH);
  Bitmap32 b;
  b.SetSizeUninit(outW, outH);
  b.FillRect(b.BoundsRect(), under);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(b.Bytes(), CAIRO_FORMAT_ARGB32, outW, outH, b.Stride());
  cairo_t* cr = cairo_create(surface);
  // A document that states its size is scaled from it: librsvg would draw
  // one without a viewBox at its own size, whatever the viewport.
  if (w > 0) cairo_scale(cr, outW / w, outH / h);
  const RsvgRectangle viewport{0, 0, w > 0 ? w : outW, h > 0 ? h : outH};
  const bool ok = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  if (!ok) Fail(error, "cannot render");
  return b;
}

}  // namespace glimmer
