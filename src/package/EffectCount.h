// How many numbered transition effects there are (1..kEffectCount): the
// stored effect selections and the effect catalogue both count on it.
#pragma once

namespace glimmer {

inline constexpr int kEffectCount = 116;

}  // namespace glimmer
