#include "config/ConfigLook.h"

#include <QStringList>

namespace glimmer {

QFont DialogFont() {
  QFont font;
  // Liberation Sans keeps Arial's metrics, the nearest of the free sans
  // faces to Tahoma's at this size; DejaVu Sans is the last resort.
  font.setFamilies(QStringList{"Tahoma", "Liberation Sans", "Arial", "DejaVu Sans"});
  font.setPixelSize(11);
  return font;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {32, 48, 256}) icon.addFile(QStringLiteral(":/glimmerbox/glimmerbox-%1.png").arg(size), QSize(size, size));
  return icon;
}

QPixmap ProgramIconPixmap() { return QPixmap(QStringLiteral(":/glimmerbox/glimmerbox-32.png")); }

}  // namespace glimmer
