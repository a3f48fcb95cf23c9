#pragma once
// Pixel arithmetic of the destination chooser: its controls on a resize and
// where the search dialog opens.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace folders {

struct DestinationGeometry {
  QRect lblInfo, tvDest, cmdSearchFolder, cmdCreateFolder, cmdOk, cmdCancel;
};

// The controls in an inner area of `inner` pixels, from their current
// geometry, with c the border height and k = 7c: the tree fills the width
// less k each side; the buttons share one line k + c above the bottom,
// Cancel k + c from the right edge and OK 6c left of it.
DestinationGeometry LayoutDestination(QSize inner, const DestinationGeometry& current, int c = 1);

// The search dialog's top left: above the chooser's top by half the dialog's
// height and 50 twips, from the chooser's horizontal middle, each clamped to
// 0 .. the screen's size.
QPoint SearchDialogPlace(const QRect& chooser, QSize dialog, QSize screen, double twipsPerPixelY);

}  // namespace folders
