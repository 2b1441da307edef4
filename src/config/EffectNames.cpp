/*
 * Converts the catalogue's UTF-8 names to Qt strings, keeping their order and passing lengths
 * explicitly.
 */
#include "config/EffectNames.h"

#include "trans/Catalogue.h"

namespace glimmer {

QStringList EffectNames() {
  QStringList names;
  for (const EffectInfo& effect : EffectCatalogue())
    names << QString::fromUtf8(effect.Name.data(), static_cast<qsizetype>(effect.Name.size()));
  return names;
}

}  // namespace glimmer
