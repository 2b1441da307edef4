// The effect list's captions: the catalogue's names in number order. Kept in
// a file of its own because the catalogue and the settings store each
// declare the effect count.
#pragma once

#include <QStringList>

namespace glimmer {

QStringList EffectNames();

}  // namespace glimmer
