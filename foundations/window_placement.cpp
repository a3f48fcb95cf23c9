/*
 * Converts between twips and whole pixels to place windows by their outer frame and controls by
 * their edges inside the parent. The setters do nothing for a null window or control.
 */
#include "foundations/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/ui/twips.h"

namespace ui {

void SetOuterSizeTwips(QWidget* window, double widthTwips, double heightTwips) {
  if (!window) return;
  // resize takes the size without the frame, so the frame is subtracted: at 15 twips a pixel, 4800
  // twips with a frame 8 pixels wide gives 320 - 8 = 312.
  const QSize frame = window->frameGeometry().size() - window->size();
  const int w = int(std::lround(twipsToPixelsX(widthTwips))) - frame.width();
  const int h = int(std::lround(twipsToPixelsY(heightTwips))) - frame.height();
  window->resize(std::max(w, 1), std::max(h, 1));
}

void MoveOuterTwips(QWidget* window, double leftTwips, double topTwips) {
  if (!window) return;
  window->move(int(std::lround(twipsToPixelsX(leftTwips))),
               int(std::lround(twipsToPixelsY(topTwips))));
}

void CentreOver(QWidget* window, const QWidget* owner) {
  if (!window) return;
  QRect area;
  if (owner) {
    area = owner->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  const QSize size = window->frameGeometry().size();
  window->move(area.left() + (area.width() - size.width()) / 2,
               area.top() + (area.height() - size.height()) / 2);
}

void SetOwner(QWidget* window, const QWidget* owner) {
  if (!window || !owner) return;
  const QWidget* top = owner->window();
  // winId makes Qt create the native window; before that windowHandle can be null and no link
  // could be set.
  top->winId();
  window->winId();
  if (window->windowHandle() && top->windowHandle())
    window->windowHandle()->setTransientParent(top->windowHandle());
}

void PlaceTwips(QWidget* control, double left, double top, double width, double height) {
  if (!control) return;
  // Both edges are rounded and the width is their difference, so controls that meet in twips also
  // meet in pixels. At 15 twips a pixel, left 20 and width 22 give edges 1 and 3, so width 2;
  // rounding the width by itself would give 1 and a gap before a neighbour at 42.
  const int x = int(std::lround(twipsToPixelsX(left)));
  const int y = int(std::lround(twipsToPixelsY(top)));
  control->setGeometry(x, y, int(std::lround(twipsToPixelsX(left + width))) - x,
                       int(std::lround(twipsToPixelsY(top + height))) - y);
}

double LeftTwips(const QWidget* control) { return control ? pixelsToTwipsX(control->x()) : 0; }
double TopTwips(const QWidget* control) { return control ? pixelsToTwipsY(control->y()) : 0; }

}  // namespace ui
