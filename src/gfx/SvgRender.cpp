#include "gfx/SvgRender.h"

#include <dlfcn.h>
#include <librsvg/rsvg.h>

#include <memory>
#include <string>

#include "gfx/CodecCommon.h"

namespace glimmer {

namespace {

// librsvg is loaded when the first document is drawn, not linked: with
// cairo, pango and their own dependencies it added about 13 ms to every
// start of the player, which draws SVG only for metafile pictures. Symbols
// are looked up through librsvg's handle, which reaches the cairo and GLib it
// was linked with.
struct Rsvg {
  decltype(&rsvg_handle_new_from_data) NewFromData = nullptr;
  decltype(&rsvg_handle_get_intrinsic_size_in_pixels) IntrinsicSize = nullptr;
  decltype(&rsvg_handle_render_document) RenderDocument = nullptr;
  decltype(&g_object_unref) ObjectUnref = nullptr;
  decltype(&g_error_free) ErrorFree = nullptr;
  decltype(&cairo_image_surface_create_for_data) SurfaceForData = nullptr;
  decltype(&cairo_surface_destroy) SurfaceDestroy = nullptr;
  decltype(&cairo_create) Create = nullptr;
  decltype(&cairo_scale) Scale = nullptr;
  decltype(&cairo_destroy) Destroy = nullptr;
  std::string Problem;  // why librsvg cannot be used; empty when it can
};

template <typename F>
void Find(void* library, const char* name, F& out, std::string& problem) {
  out = reinterpret_cast<F>(dlsym(library, name));
  if (out == nullptr && problem.empty()) problem = std::string("librsvg lacks ") + name;
}

const Rsvg& LoadRsvg() {
  static const Rsvg rsvg = [] {
    Rsvg r;
    // Never closed: GLib's types stay registered for the process.
    void* library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      r.Problem = std::string("librsvg is not installed (") + (why != nullptr ? why : "librsvg-2.so.2") + ")";
      return r;
    }
    Find(library, "rsvg_handle_new_from_data", r.NewFromData, r.Problem);
    Find(library, "rsvg_handle_get_intrinsic_size_in_pixels", r.IntrinsicSize, r.Problem);
    Find(library, "rsvg_handle_render_document", r.RenderDocument, r.Problem);
    Find(library, "g_object_unref", r.ObjectUnref, r.Problem);
    Find(library, "g_error_free", r.ErrorFree, r.Problem);
    Find(library, "cairo_image_surface_create_for_data", r.SurfaceForData, r.Problem);
    Find(library, "cairo_surface_destroy", r.SurfaceDestroy, r.Problem);
    Find(library, "cairo_create", r.Create, r.Problem);
    Find(library, "cairo_scale", r.Scale, r.Problem);
    Find(library, "cairo_destroy", r.Destroy, r.Problem);
    return r;
  }();
  if (!rsvg.Problem.empty()) throw PictureError("SVG: " + rsvg.Problem);
  return rsvg;
}

[[noreturn]] void Fail(const Rsvg& rsvg, GError* error, const char* fallback) {
  const std::string message = error != nullptr ? error->message : fallback;
  if (error != nullptr) rsvg.ErrorFree(error);
  throw PictureError("SVG: " + message);
}

}  // namespace

Bitmap32 RenderSvg(std::span<const uint8_t> document, const SvgSizeChoice& size, Pixel under) {
  const Rsvg& rsvg = LoadRsvg();
  const auto unref = [&rsvg](RsvgHandle* h) { rsvg.ObjectUnref(h); };
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, decltype(unref)> handle(rsvg.NewFromData(document.data(), document.size(), &error),
                                                      unref);
  if (!handle) Fail(rsvg, error, "damaged SVG picture");
  gdouble w = 0, h = 0;
  if (!rsvg.IntrinsicSize(handle.get(), &w, &h) || w <= 0 || h <= 0) w = h = 0;
  const auto [outW, outH] = size(w, h);
  codec::CheckPictureSize(outW, outH);
  Bitmap32 b;
  b.SetSizeUninit(outW, outH);
  b.FillRect(b.BoundsRect(), under);
  cairo_surface_t* surface = rsvg.SurfaceForData(b.Bytes(), CAIRO_FORMAT_ARGB32, outW, outH, b.Stride());
  cairo_t* cr = rsvg.Create(surface);
  // A document that states its size is scaled from it: librsvg would draw
  // one without a viewBox at its own size, whatever the viewport.
  if (w > 0) rsvg.Scale(cr, outW / w, outH / h);
  const RsvgRectangle viewport{0, 0, w > 0 ? w : outW, h > 0 ? h : outH};
  const bool ok = rsvg.RenderDocument(handle.get(), cr, &viewport, &error);
  rsvg.Destroy(cr);
  rsvg.SurfaceDestroy(surface);
  if (!ok) Fail(rsvg, error, "cannot render");
  return b;
}

}  // namespace glimmer
