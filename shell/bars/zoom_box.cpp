/*
 * Computes the zoom box's places in twips and paints its border. LayOutZoomBox yields the four
 * lines in the form SetBorder takes, and painting turns them into pixels.
 */
#include "shell/bars/zoom_box.h"

#include <QPainter>

#include "platform/ui/twips.h"

namespace shell {

ZoomBoxPlaces LayOutZoomBox(TwipRect cmbZoom, TwipRect dropDown, double dropDownButtonWidth,
                            double px, double py) {
  ZoomBoxPlaces z;
  // Set first, since the drop-down and the frame width build on it. With px 15, a text box 600
  // wide and a button 200 wide, the drop-down starts at 630 and the frame is 845 wide.
  cmbZoom.Left = px;
  dropDown.Top = cmbZoom.Top - py;
  dropDown.Width = dropDownButtonWidth;
  dropDown.Left = cmbZoom.Left + cmbZoom.Width + px;
  z.FrameWidth = dropDown.Left + dropDown.Width + px;
  z.cmbZoom = cmbZoom;
  z.ToolbarDropDown = dropDown;
  const double L = cmbZoom.Left, T = cmbZoom.Top, W = cmbZoom.Width, H = cmbZoom.Height;
  // Dark on the left and top with light on the right and bottom makes the box look sunken.
  z.lineBorder = {{
      {QLineF(L - px, T - py, L - px, T + H), QPalette::Dark},
      {QLineF(L, T - py, L + W, T - py), QPalette::Dark},
      {QLineF(L + W, T - py, L + W, T + H + py), QPalette::Light},
      {QLineF(L - px, T + H, L + W + px, T + H), QPalette::Light},
  }};
  return z;
}

ZoomFrame::ZoomFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameZoom(1)"));
}

void ZoomFrame::SetBorder(const std::array<ZoomBorderLine, 4>& lines) {
  lines_ = lines;
  update();
}

void ZoomFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double px = ui::twipsPerPixelX(), py = ui::twipsPerPixelY();
  for (const ZoomBorderLine& l : lines_) {
    p.setPen(palette().color(l.colour));
    p.drawLine(QLineF(l.line.x1() / px, l.line.y1() / py, l.line.x2() / px, l.line.y2() / py));
  }
}

}  // namespace shell
