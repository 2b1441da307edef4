#include "config/PanelRules.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace glimmer {

namespace {

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

int PanelHeightReduction(bool hasBanner) { return kLinkStripHeight + (hasBanner ? 0 : kBannerStripHeight); }

std::string WebsiteWithScheme(const std::string& website) {
  // An https address keeps its scheme: a second one in front would make it
  // an address that no browser can open.
  if (StartsWithNoCase(website, "http://") || StartsWithNoCase(website, "https://")) return website;
  return "http://" + website;
}

bool PreviewShouldStart(bool transitionBusy, bool previewPending, int selectedIndex) {
  return !transitionBusy && previewPending && selectedIndex >= 0;
}

bool MustRecheckExit(const std::array<bool, 4>& checked) {
  return std::none_of(checked.begin(), checked.end(), [](bool c) { return c; });
}

}  // namespace glimmer
