#pragma once
// The arithmetic of the main window's two lists and the splitter between
// them, in twips; the window applies it (frm_main.cpp).

#include <QPoint>
#include <optional>
#include <vector>

namespace dbmaint {

// The system's sizing-frame size in pixels, both ways.
inline constexpr int kFramePixels = 4;
// The dragged bar keeps this far from the inner area's top and bottom.
inline constexpr double kSplitterBandTwips = 175;

struct TwipsRect {
  double left = 0, top = 0, width = 0, height = 0;
};

// Where LayoutControls puts each control for the splitter line y; a control
// whose size would come out negative keeps its place (nullopt).
struct SplitterLayout {
  std::optional<TwipsRect> picbases, grip, documents;
  std::optional<double> barWidth;
};

// frameTwips is the frame height in twips (F); the widths lose the frame's
// bare pixel count, as the window always did.
SplitterLayout LayoutFor(double y, double innerWidth, double innerHeight, double frameTwips,
                         double picbasesTop = 0);

// The bar's top while dragging, kept inside the band.
double ClampSplitterTop(double top, double innerHeight);

// The pixels of the bar's checkerboard, row by row (offset 0, 1, 0, ...),
// at offset + 1, offset + 3, ... up to width - offset.
std::vector<QPoint> CheckerboardPixels(int width, int height);

}  // namespace dbmaint
