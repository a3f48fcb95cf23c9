/*
 * Splits an inner area at the line y into two rectangles with a grip between, limits a dragged bar
 * and lists checkerboard points.
 */
#include "dbmaint/splitter_layout.h"

#include <algorithm>

namespace dbmaint {

SplitterLayout LayoutFor(double y, double innerWidth, double innerHeight, double frameTwips,
                         double picbasesTop) {
  SplitterLayout out;
  const double width = innerWidth - kFramePixels;
  if (width < 0) return out;
  out.barWidth = width;
  if (y - picbasesTop >= 0) out.picbases = TwipsRect{0, picbasesTop, width, y - picbasesTop};
  // Spans y - F to y + 2F, overlapping the first F of the documents.
  out.grip = TwipsRect{0, y - frameTwips, width, 3 * frameTwips};
  const double documentsTop = y + frameTwips;
  if (innerHeight - documentsTop >= 0) {
    out.documents = TwipsRect{0, documentsTop, width, innerHeight - documentsTop};
  }
  return out;
}

double ClampSplitterTop(double top, double innerHeight) {
  const double low = kSplitterBandTwips;
  const double high = innerHeight - kSplitterBandTwips;
  // Under a height of 350 high falls below low, which std::clamp does not allow.
  if (high < low) return low;
  return std::clamp(top, low, high);
}

std::vector<QPoint> CheckerboardPixels(int width, int height) {
  std::vector<QPoint> points;
  int offset = 0;
  for (int y = 0; y <= height; ++y) {
    // Width 4 gives x = 1 and 3 on even rows and 2 on odd ones.
    for (int x = offset + 1; x <= width - offset; x += 2) points.emplace_back(x, y);
    offset = 1 - offset;
  }
  return points;
}

}  // namespace dbmaint
