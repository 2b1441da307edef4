// Our rectangles as Qt's and back.
#pragma once

#include <QRect>

#include "gfx/Geometry.h"

namespace glimmer {

inline QRect ToQRect(const Rect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
inline Rect FromQRect(const QRect& r) { return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace glimmer
