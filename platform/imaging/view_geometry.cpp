/*
 * Computes where an image lies in its control and converts points both ways through that
 * rectangle. paintedRect gives the rectangle; the two conversions take it and undo each other,
 * apart from rounding, as long as neither image nor rectangle is empty.
 */
#include "platform/imaging/view_geometry.h"

#include <algorithm>

namespace imaging {

bool isSizeMode(int mode) {
  return mode == kSizeNormal || mode == kSizeFit || mode == kSizeStretch;
}

QRectF paintedRect(QSize imageSize, QSizeF controlSize, int sizeMode, int zoomPercent) {
  if (imageSize.isEmpty()) return {};
  const double iw = imageSize.width();
  const double ih = imageSize.height();
  switch (sizeMode) {
    case kSizeStretch:
      return QRectF(QPointF(0, 0), controlSize);
    case kSizeFit: {
      // The tighter side decides: a 200 x 100 image in a 100 x 100 control gives min(0.5, 1) =
      // 0.5, so 100 x 50 with its top at 25.
      const double scale = std::min(controlSize.width() / iw, controlSize.height() / ih);
      const QSizeF size(iw * scale, ih * scale);
      return QRectF(QPointF((controlSize.width() - size.width()) / 2,
                            (controlSize.height() - size.height()) / 2),
                    size);
    }
    // Any other mode value is painted as kSizeNormal.
    default:
      return QRectF(0, 0, iw * zoomPercent / 100.0, ih * zoomPercent / 100.0);
  }
}

QPointF imageToControl(QPointF point, const QRectF& painted, QSize imageSize) {
  if (imageSize.isEmpty()) return point;
  return QPointF(painted.x() + point.x() * painted.width() / imageSize.width(),
                 painted.y() + point.y() * painted.height() / imageSize.height());
}

QPointF controlToImage(QPointF point, const QRectF& painted, QSize imageSize) {
  // Keeps the divisions below from a zero size; the point then comes back unchanged.
  if (imageSize.isEmpty() || painted.width() <= 0 || painted.height() <= 0) return point;
  return QPointF((point.x() - painted.x()) * imageSize.width() / painted.width(),
                 (point.y() - painted.y()) * imageSize.height() / painted.height());
}

}  // namespace imaging
