#pragma once
// The arithmetic of the main window's client area: every region placed in
// twips from the two split positions, the splitter drags with their limits,
// the minimum window size and the band bar's room. Plain values only, so
// every rule can be checked at any screen resolution without a window.

#include <QColor>
#include <QImage>
#include <array>

namespace shell {

// A place in twips, in client coordinates of the main window.
struct TwipRect {
  double Left = 0;
  double Top = 0;
  double Width = 0;
  double Height = 0;
  bool operator==(const TwipRect&) const = default;
};

// The regions of the client area, as the window was designed (10950 x 6810
// twips) until the first arrangement.
struct PaneRects {
  TwipRect CoolBar{0, 0, 10950, 390};
  TwipRect tvFolders{0, 480, 3135, 3255};
  TwipRect imgSplitterH{0, 3720, 3135, 135};
  TwipRect lvFolders{0, 3840, 3135, 2115};
  TwipRect lvSearchResults{0, 3840, 2775, 2055};
  TwipRect lvFake{0, 3840, 2295, 1815};
  TwipRect txtNoResult{120, 4200, 2895, 405};
  TwipRect tsListView{0, 6000, 3135, 285};
  TwipRect imgSplitterV{3120, 480, 135, 5775};
  TwipRect picContainer{3360, 480, 7215, 5775};
  TwipRect picSplitterV{10680, 480, 105, 5775};
  TwipRect picSplitterH{0, 6360, 3120, 105};
  TwipRect StatusBar{0, 6555, 10950, 255};
  // Width of each tab of tsListView.
  double TabWidth = 0;
  // Widths of the status bar's three panels.
  std::array<double, 3> PanelWidths{5950, 2500, 2500};
};

// The sizing frame of a window in pixels, the measure that fx and fy are made
// of. Qt has no such metric; four pixels is the classic frame.
inline constexpr int kFramePixels = 4;
// Nearest a splitter comes to the edges it moves between.
inline constexpr double kSplitterMargin = 375;
// What the window keeps beyond each grip when it is made small.
inline constexpr double kMinimumBeyondGrip = 2625;
// Minimum size in pixels along a splitter that command mode has hidden.
inline constexpr int kMinimumWithoutGrip = 350;

// Screen and client measures for one arrangement, in twips.
struct PaneMetrics {
  double W = 0;           // client width
  double H = 0;           // client height
  double px = 15;         // twips per pixel horizontally
  double py = 15;         // twips per pixel vertically
  double OuterWidth = 0;  // the window's outer width
  double fx() const { return kFramePixels * px; }
  double fy() const { return kFramePixels * py; }
  static PaneMetrics AtDpi(double dpiX, double dpiY, double clientW, double clientH,
                           double outerWidth);
};

// What the arrangement reads besides the places.
struct PaneFlags {
  bool EcfMode = false;
  // The controls' own Visible flags.
  bool SplitterVVisible = true;
  bool SplitterHVisible = true;
  bool TabStripVisible = true;
  // lvActiveRef is the search-result list (else the document list).
  bool SearchListActive = false;
  bool hiddenV() const { return EcfMode && !SplitterVVisible; }
  bool hiddenH() const { return EcfMode && !SplitterHVisible; }
};

// frmMain.ArrangePanes: places every region beside and between the split
// positions x (middle of the vertical gap) and y (bottom of the tree). Each
// of the 16 steps runs on its own; a step that would give a negative width or
// height stops there and keeps the places it had not set yet, and the next
// step runs. Step 16 (repainting) belongs to whoever applies the result.
void ArrangePanes(double x, double y, const PaneMetrics& m, const PaneFlags& flags, PaneRects& r);

// frmMain.GetMinWidth / GetMinHeight in pixels.
int GetMinWidth(const PaneRects& r, const PaneMetrics& m, const PaneFlags& flags);
int GetMinHeight(const PaneRects& r, const PaneMetrics& m, const PaneFlags& flags);

// The pane top after the band bar's height became `bandHeight`: below the
// band bar while its room is kept (start-up window up, band bar shown, or
// outside command mode), else one pixel from the top.
double PaneTop(const PaneRects& r, const PaneMetrics& m, double bandHeight, bool splashActive,
               bool coolBarShown, bool ecfMode);

// Splitter drags. Only the drag bar moves while dragging; the panes follow on
// release.
struct SplitterDrag {
  // Mouse down on imgSplitterV / imgSplitterH: the drag bar's place.
  static TwipRect PressV(const PaneRects& r, const PaneMetrics& m);
  static TwipRect PressH(const PaneRects& r);
  // Mouse move with the pointer at `offset` within the grip: the drag bar's
  // new left (V) or top (H), kept 375 twips from the edges it moves between.
  static double MoveV(const PaneRects& r, const PaneMetrics& m, double offsetX);
  static double MoveH(const PaneRects& r, double offsetY);
  // Release: the split positions to arrange at, taken from the drag bar.
  static std::array<double, 2> ReleaseV(const PaneRects& r, const PaneMetrics& m);
  static std::array<double, 2> ReleaseH(const PaneRects& r, const PaneMetrics& m);
};

// frmMain.DrawSplitterBar: a w x h pixel picture of `face` with every other
// pixel of `dark`, each row offset by one from the row above.
QImage SplitterBarImage(int w, int h, const QColor& face, const QColor& dark);

}  // namespace shell
