// The configuration panel's decisions, apart from the widgets that act on
// them: window heights, the website address, when the preview starts, the
// last exit condition.
#pragma once

#include <array>
#include <string>

namespace glimmer {

inline constexpr int kCfgBoxWidth = 505;
inline constexpr int kCfgBoxHeight = 381;
inline constexpr int kBannerStripHeight = 69;  // BannerPlaceHolderPanel
inline constexpr int kLinkStripHeight = 15;    // the hidden Link label's strip

// Pixels the window's client area loses: the hidden link's strip always, the
// banner strip when the package has no banner.
int PanelHeightReduction(bool hasBanner);

// The address the Website button opens: "http://" in front unless it already
// starts with a web scheme (any letter case).
std::string WebsiteWithScheme(const std::string& website);

// The preview timer starts a preview only when none runs, a choice waits and
// an effect is selected (selectedIndex >= 0).
bool PreviewShouldStart(bool transitionBusy, bool previewPending, int selectedIndex);

// Exit check boxes in the order mouse move, mouse button, keyboard, Esc. The
// clicked box is checked again when it was the last one on.
bool MustRecheckExit(const std::array<bool, 4>& checked);

// The playlist group's height when only "Repeat playlist" stays in it.
inline int SingleMusicGroupHeight(int loopTop, int loopHeight) { return loopTop + loopHeight + 10; }

}  // namespace glimmer
