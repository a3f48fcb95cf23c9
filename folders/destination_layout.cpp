/*
 * Computes where the chooser's controls and its search dialog go, from sizes and rectangles alone;
 * no widget is touched, so the caller applies the results.
 */
#include "folders/destination_layout.h"

#include <cmath>

#include "foundations/user_utilities.h"

namespace folders {

DestinationGeometry LayoutDestination(QSize inner, const DestinationGeometry& current, int c) {
  const int k = 7 * c;
  DestinationGeometry g = current;
  g.lblInfo.moveLeft(k);
  g.tvDest.moveLeft(k);
  g.cmdSearchFolder.moveLeft(k);
  // Needs cmdSearchFolder's new left, so the order matters.
  g.cmdCreateFolder.moveLeft(g.cmdSearchFolder.left() + g.cmdSearchFolder.width() + k);
  g.tvDest.setWidth(inner.width() - 2 * k);
  // With c = 1, width 400 and buttons 80 wide, OK starts at 226 and Cancel at 312.
  g.cmdOk.moveLeft(inner.width() - 14 * c - g.cmdOk.width() - g.cmdCancel.width());
  g.cmdCancel.moveLeft(inner.width() - k - c - g.cmdCancel.width());
  const int top = inner.height() - g.cmdCancel.height() - k - c;
  for (QRect* r : {&g.cmdCancel, &g.cmdOk, &g.cmdSearchFolder, &g.cmdCreateFolder}) r->moveTop(top);
  g.tvDest.setHeight(top - g.tvDest.top() - 2 * k);
  return g;
}

QPoint SearchDialogPlace(const QRect& chooser, QSize dialog, QSize screen, double twipsPerPixelY) {
  // At 15 twips per pixel the 50 twips come to 3 pixels.
  const int top = chooser.top() - dialog.height() / 2 -
                  int(std::lround(50.0 / (twipsPerPixelY > 0 ? twipsPerPixelY : 15.0)));
  const int left = chooser.left() + chooser.width() / 2;
  return QPoint(User::MinValue(User::MaxValue(left, 0), screen.width()),
                User::MinValue(User::MaxValue(top, 0), screen.height()));
}

}  // namespace folders
