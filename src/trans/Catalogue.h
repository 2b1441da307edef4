// The numbered transition effects: number, the name shown to the user, and
// the family with its sub-index that runs it.
#pragma once

#include <array>
#include <string_view>

#include "package/EffectCount.h"

namespace glimmer {

enum class EffectFamily { Slide, Unfold, LineDrop, BoxOut, BoxIn, Ellipse, Shape, RandomWipe, Sweep, Zoom, Fade };

struct EffectInfo {
  int Number;
  std::string_view Name;
  EffectFamily Family;
  int SubIndex;  // 1-based within the family; 0 for box out and box in
};

// Effect i + 1 at index i.
const std::array<EffectInfo, kEffectCount>& EffectCatalogue();
// nullptr outside 1..kEffectCount.
const EffectInfo* FindEffect(int number);
// Short family name for listings ("slide", "unfold", ...).
std::string_view FamilyName(EffectFamily family);

}  // namespace glimmer
