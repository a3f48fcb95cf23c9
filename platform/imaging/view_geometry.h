#pragma once
// Where a control paints its image, and points between control pixels and
// image pixels. Plain arithmetic, no window.

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace imaging {

enum ImgSizeMode : int {
  kSizeNormal = 0,   // the image at ImgZoom percent, from the top-left corner
  kSizeFit = 1,      // the whole image as large as fits, centred, aspect kept
  kSizeStretch = 3,  // the image scaled to the control's size
};

bool isSizeMode(int mode);

// The rectangle, in control pixels, that the whole image covers.
QRectF paintedRect(QSize imageSize, QSizeF controlSize, int sizeMode, int zoomPercent);

QPointF imageToControl(QPointF point, const QRectF& painted, QSize imageSize);
QPointF controlToImage(QPointF point, const QRectF& painted, QSize imageSize);

}  // namespace imaging
