#pragma once
// The zoom box on the zoom toolbar: the text box cmbZoom with its drop-down
// button, framed by four lines drawn one pixel outside the text box.

#include <QColor>
#include <QLineF>
#include <QPalette>
#include <QWidget>
#include <array>

#include "shell/layout/pane_arrangement.h"

namespace shell {

struct ZoomBorderLine {
  QLineF line;                 // twips, in the zoom frame's coordinates
  QPalette::ColorRole colour;  // Dark: button shadow; Light: 3-D highlight
};

struct ZoomBoxPlaces {
  TwipRect cmbZoom;
  TwipRect ToolbarDropDown;
  double FrameWidth = 0;  // FrameZoom(1)
  std::array<ZoomBorderLine, 4> lineBorder;
};

// The layout steps of BuildZoomMenu with DrawZoomBoxBorder: the text box one
// pixel from the left, the drop-down one pixel to its right and one pixel
// higher, the frame ending one pixel after it, the sunken border around the
// text box. `px`, `py`: twips per pixel.
ZoomBoxPlaces LayOutZoomBox(TwipRect cmbZoom, TwipRect dropDown, double dropDownButtonWidth,
                            double px, double py);

// FrameZoom(1): holds cmbZoom and ToolbarDropDown and draws the border lines.
class ZoomFrame : public QWidget {
  Q_OBJECT
 public:
  explicit ZoomFrame(QWidget* parent = nullptr);
  void SetBorder(const std::array<ZoomBorderLine, 4>& lines);
  const std::array<ZoomBorderLine, 4>& Border() const { return lines_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<ZoomBorderLine, 4> lines_{};
};

}  // namespace shell
