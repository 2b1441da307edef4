// The look shared by the configuration panel and the About window: the
// dialog font and the program's own icon (a resource of the binary).
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>

namespace glimmer {

// Tahoma at 8 points (11 pixels); where the system lacks it, a sans with
// close metrics that fontconfig finds.
QFont DialogFont();

// The program's icon in every size it is drawn in; ProgramIconPixmap is its
// 32 x 32 picture.
QIcon ProgramIcon();
QPixmap ProgramIconPixmap();

}  // namespace glimmer
