#pragma once
// Rectangles the control's callers give in Single values, rounded to whole
// pixels the one way every operation uses.

#include <QRect>
#include <QRectF>
#include <cmath>

namespace imaging {

inline QRect roundedRect(double left, double top, double width, double height) {
  return QRect(int(std::lround(left)), int(std::lround(top)), int(std::lround(width)),
               int(std::lround(height)));
}

inline QRect roundedRect(const QRectF& r) {
  return roundedRect(r.x(), r.y(), r.width(), r.height());
}

}  // namespace imaging
