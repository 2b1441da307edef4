/*
 * Asks GStreamer's discoverer to open a media file and turns the outcome into a reason to show the
 * user, or nothing if the file is playable. WhyMediaCannotPlay starts GStreamer, builds a
 * discoverer and a URI, and waits for the result; HasStreams and MissingPlugins then interpret it.
 * GLib objects are held in unique_ptrs with one shared deleter, so the early returns release them.
 */
#include "MediaProbe.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <filesystem>
#include <memory>

#include "PackageJson.h"

namespace glimmer::tool {
namespace {

// Frees each GLib type the way GLib wants.
struct GFree {
  // Overload resolution picks the release function from the pointer type, which lets one deleter
  // serve the four aliases below.
  void operator()(GstDiscoverer* p) const { g_object_unref(p); }
  void operator()(GstDiscovererInfo* p) const { g_object_unref(p); }
  void operator()(GError* p) const { g_error_free(p); }
  void operator()(gchar* p) const { g_free(p); }
};
using Discoverer = std::unique_ptr<GstDiscoverer, GFree>;
using Info = std::unique_ptr<GstDiscovererInfo, GFree>;
using Error = std::unique_ptr<GError, GFree>;
using Text = std::unique_ptr<gchar, GFree>;

// Sound alone is enough for either need, while a picture without sound counts only for Video. Both
// lists belong to the caller and are freed here; an empty list is a null pointer, which the free
// function accepts.
bool HasStreams(GstDiscovererInfo* info, MediaNeed need) {
  GList* audio = gst_discoverer_info_get_audio_streams(info);
  GList* video = gst_discoverer_info_get_video_streams(info);
  const bool ok = audio != nullptr || (need == MediaNeed::Video && video != nullptr);
  gst_discoverer_stream_info_list_free(audio);
  gst_discoverer_stream_info_list_free(video);
  return ok;
}

std::string MissingPlugins(GstDiscovererInfo* info) {
  std::string names;
  // The array ends with a null pointer and belongs to info, so it is not freed here.
  const gchar** details = gst_discoverer_info_get_missing_elements_installer_details(info);
  for (const gchar** d = details; d && *d; ++d) {
    // "gstreamer|1.0|app|description|type"; the description is the readable part.
    std::string detail = *d;
    size_t from = 0;
    // Steps to the third bar. In "gstreamer|1.0|app|H.264 decoder|x" the bars found are at 9, 13
    // and 17, so the description starts at 18. The npos test stops the search from wrapping round
    // to the start when there are too few bars.
    for (int field = 0; field < 3 && from != std::string::npos; ++field) from = detail.find('|', from + 1);
    std::string description = from == std::string::npos ? detail : detail.substr(from + 1);
    description = description.substr(0, description.find('|'));
    names += (names.empty() ? "" : ", ") + description;
  }
  return names;
}

}  // namespace

std::optional<std::string> WhyMediaCannotPlay(const std::string& path, MediaNeed need,
                                              std::chrono::milliseconds timeout) {
  // GLib wants the error pointer to be null before each call that may set it. The one variable can
  // be reused because each failure either returns or, after the last call, hands it to an owner.
  GError* raw = nullptr;
  if (!gst_init_check(nullptr, nullptr, &raw)) {
    Error failed(raw);
    return std::string("GStreamer cannot start here: ") + (failed ? EscapeForTerminal(failed->message) : "");
  }
  // The discoverer counts in nanoseconds: 15000 ms becomes 15000000000.
  Discoverer discoverer(gst_discoverer_new(GST_MSECOND * static_cast<GstClockTime>(timeout.count()), &raw));
  if (!discoverer) {
    Error failed(raw);
    return std::string("GStreamer has no discoverer here: ") + (failed ? EscapeForTerminal(failed->message) : "");
  }
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(path, ec).string();
  Text uri(gst_filename_to_uri(absolute.c_str(), &raw));
  if (!uri) {
    Error failed(raw);
    return std::string("the file cannot be named to GStreamer");
  }
  Info info(gst_discoverer_discover_uri(discoverer.get(), uri.get(), &raw));
  Error error(raw);
  // With no info there is no result to ask for, so that case is treated as an error. Past the
  // switch, info is therefore not null.
  const GstDiscovererResult result = info ? gst_discoverer_info_get_result(info.get()) : GST_DISCOVERER_ERROR;
  switch (result) {
    case GST_DISCOVERER_OK: break;
    case GST_DISCOVERER_MISSING_PLUGINS: {
      const std::string missing = info ? MissingPlugins(info.get()) : "";
      return "GStreamer here has no plugin for it" + (missing.empty() ? "" : " (" + EscapeForTerminal(missing) + ")");
    }
    case GST_DISCOVERER_TIMEOUT: return "GStreamer did not open it within " + std::to_string(timeout.count()) + " ms";
    // The message comes from outside the program and may quote odd file names or bytes, so it is
    // escaped before it can reach a terminal.
    default: return error ? EscapeForTerminal(error->message) : "GStreamer cannot open it";
  }
  if (!HasStreams(info.get(), need)) {
    return need == MediaNeed::Music ? "GStreamer finds no sound in it" : "GStreamer finds no picture or sound in it";
  }
  return std::nullopt;
}

}  // namespace glimmer::tool
