#include "platform/qt/AudioSinks.h"

#include <gst/gst.h>

namespace glimmer {
namespace {

bool Opens(GstElementFactory* factory) {
  GstElement* element = gst_element_factory_create(factory, nullptr);
  if (element == nullptr) return false;
  // Alone, without a bus: a failure posts nothing anywhere.
  const bool opens = gst_element_set_state(element, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
  gst_element_set_state(element, GST_STATE_NULL);
  gst_object_unref(element);
  return opens;
}

bool Probe() {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  // The automatic sink's own selection: audio sinks of at least marginal
  // rank, highest first; the first that opens is the one it would take.
  const auto audioSinks =
      static_cast<GstElementFactoryListType>(GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO);
  GList* factories = gst_element_factory_list_get_elements(audioSinks, GST_RANK_MARGINAL);
  factories = g_list_sort(factories, gst_plugin_feature_rank_compare_func);
  bool found = false;
  for (GList* f = factories; f != nullptr && !found; f = f->next) {
    auto* factory = GST_ELEMENT_FACTORY(f->data);
    found = Opens(factory);
    if (!found) gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), GST_RANK_NONE);
  }
  gst_plugin_feature_list_free(factories);
  return found;
}

}  // namespace

bool PrepareAudioSinks() {
  static const bool found = Probe();
  return found;
}

}  // namespace glimmer
