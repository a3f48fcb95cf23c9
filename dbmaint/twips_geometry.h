#pragma once
// Places a widget by a rectangle in twips.

#include <QWidget>
#include <cmath>

#include "platform/ui/twips.h"

namespace dbmaint {

inline int pxX(double twips) { return int(std::lround(ui::twipsToPixelsX(twips))); }
inline int pxY(double twips) { return int(std::lround(ui::twipsToPixelsY(twips))); }

inline void placeTwips(QWidget* w, double left, double top, double width, double height) {
  w->setGeometry(pxX(left), pxY(top), pxX(width), pxY(height));
}

}  // namespace dbmaint
