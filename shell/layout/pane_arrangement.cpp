/*
 * Computes the pane layout purely in twips, without touching a widget. ArrangePanes rewrites a
 * PaneRects in place through numbered steps whose order matters, since later steps read what
 * earlier ones wrote. A size that would be negative ends its own step and leaves the old value, so
 * a tiny window still gets a usable layout. The SplitterDrag functions turn a grip and a pointer
 * offset into a drag bar place, and at release into the two split lines ArrangePanes expects.
 */
#include "shell/layout/pane_arrangement.h"

#include <QPainter>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "platform/ui/twips.h"

namespace shell {

namespace {

// A control refuses a negative size; the step it belongs to ends there.
struct NegativeSize : std::runtime_error {
  NegativeSize() : std::runtime_error("negative size") {}
};

// Throws before writing, so the field keeps its old value. Fields written earlier in the same step
// keep their new ones.
void setSize(double& field, double value) {
  if (value < 0) throw NegativeSize();
  field = value;
}

void runStep(const std::function<void()>& step) {
  try {
    step();
  } catch (const NegativeSize&) {
    // The control keeps its previous size; the next step runs.
  }
}

}  // namespace

PaneMetrics PaneMetrics::AtDpi(double dpiX, double dpiY, double clientW, double clientH,
                               double outerWidth) {
  PaneMetrics m;
  m.px = ui::twipsPerPixel(dpiX);
  m.py = ui::twipsPerPixel(dpiY);
  m.W = clientW;
  m.H = clientH;
  m.OuterWidth = outerWidth;
  return m;
}

void ArrangePanes(double x, double y, const PaneMetrics& m, const PaneFlags& flags, PaneRects& r) {
  const double fx = m.fx();
  const double fy = m.fy();
  const bool hiddenV = flags.hiddenV();
  const bool hiddenH = flags.hiddenH();
  // Returns a reference, so steps 12 and 13 see the top and height that steps 9 and 10 have just
  // set.
  auto active = [&]() -> const TwipRect& {
    return flags.SearchListActive ? r.lvSearchResults : r.lvFolders;
  };

  // Relies on the viewer's top, which the caller must have set beforehand.
  runStep([&] {  // 1
    setSize(r.picSplitterV.Height, m.H - r.StatusBar.Height - r.picContainer.Top);
    setSize(r.imgSplitterV.Height, r.picSplitterV.Height);
  });
  // With x = 3180 and fx = 60 the grip runs from 3120 to 3300, while the viewer of step 3 starts
  // at 3240 and so overlaps the grip's last third.
  runStep([&] {  // 2
    setSize(r.imgSplitterV.Width, 3 * fx);
    r.imgSplitterV.Left = x - fx;
  });
  runStep([&] { r.picContainer.Left = hiddenV ? 0 : x + fx; });  // 3
  runStep([&] {                                                  // 4
    // With the grip left of the tree's edge this throws, and both widths stay as they were.
    setSize(r.tvFolders.Width, r.imgSplitterV.Left - r.tvFolders.Left);
    setSize(r.lvFolders.Width, r.tvFolders.Width);
  });
  runStep([&] {  // 5
    r.tsListView.Left = r.tvFolders.Left;
    setSize(r.tsListView.Width, r.tvFolders.Width + 1);
    // A strip 3121 wide gives tabs of 1156.
    r.TabWidth = std::round(r.tsListView.Width / 2.7);
  });
  runStep([&] {  // 6
    setSize(r.lvSearchResults.Width, r.lvFolders.Width);
    setSize(r.lvFake.Width, r.lvFolders.Width);
    setSize(r.picSplitterH.Width, r.tvFolders.Width);
    setSize(r.imgSplitterH.Width, r.tvFolders.Width);
  });
  runStep([&] { setSize(r.tvFolders.Height, y - r.tvFolders.Top); });  // 7
  runStep([&] {                                                        // 8
    setSize(r.imgSplitterH.Height, 3 * fy);
    r.imgSplitterH.Top = y - fy;
  });
  runStep([&] {  // 9
    // Without the horizontal grip the lists take over the tree's place.
    r.lvFolders.Top = hiddenH ? r.tvFolders.Top : y + fy;
    r.lvSearchResults.Top = r.lvFolders.Top;
    r.lvFake.Top = r.lvFolders.Top;
  });
  runStep([&] {  // 10
    // Outside command mode the strip's height is kept free even when the strip is hidden.
    const double s = (flags.TabStripVisible || !flags.EcfMode) ? r.tsListView.Height : 0;
    setSize(r.lvFolders.Height, m.H - r.lvFolders.Top - s - r.StatusBar.Height);
    setSize(r.lvSearchResults.Height, r.lvFolders.Height);
    setSize(r.lvFake.Height, r.lvFolders.Height);
  });
  runStep([&] {  // 11: the vertical frame measure serves both directions
    r.txtNoResult.Top = r.lvSearchResults.Top + 750;
    // Indented by three measures on each side, which is why the width below loses six.
    r.txtNoResult.Left = r.lvSearchResults.Left + 3 * fy;
    setSize(r.txtNoResult.Width, r.lvSearchResults.Width - 6 * fy);
  });
  runStep([&] { r.tsListView.Top = active().Top + active().Height; });  // 12
  runStep([&] {                                                         // 13
    if (hiddenV) {
      setSize(r.picContainer.Height, m.H - r.picContainer.Top - r.StatusBar.Height);
    } else {
      // Ends level with the active list, plus the strip beneath it when that is visible.
      const double tabs = flags.TabStripVisible ? r.tsListView.Height : 0;
      setSize(r.picContainer.Height, tabs + active().Top + active().Height - r.picContainer.Top);
    }
  });
  runStep([&] { setSize(r.picContainer.Width, m.W - r.picContainer.Left); });  // 14
  runStep([&] {                                                                // 15
    // The first panel takes what the two fixed ones leave: 10950 - 5000 = 5950. Below 5000 the
    // step ends here and all three widths stay.
    setSize(r.PanelWidths[0], m.OuterWidth - 2500 - 2500);
    r.PanelWidths[1] = 2500;
    r.PanelWidths[2] = 2500;
  });
}

int GetMinWidth(const PaneRects& r, const PaneMetrics& m, const PaneFlags& flags) {
  // This constant is already in pixels and is not divided, unlike the twip sum below.
  if (flags.hiddenV()) return kMinimumWithoutGrip;
  return static_cast<int>(std::lround((r.imgSplitterV.Left + kMinimumBeyondGrip) / m.px));
}

int GetMinHeight(const PaneRects& r, const PaneMetrics& m, const PaneFlags& flags) {
  if (flags.hiddenH()) return kMinimumWithoutGrip;
  return static_cast<int>(std::lround((r.imgSplitterH.Top + kMinimumBeyondGrip) / m.py));
}

// Below the band plus three pixels when its room is reserved; in command mode without it, one
// pixel from the top.
double PaneTop(const PaneRects& r, const PaneMetrics& m, double bandHeight, bool splashActive,
               bool coolBarShown, bool ecfMode) {
  if (splashActive || coolBarShown || !ecfMode) return r.CoolBar.Top + bandHeight + 3 * m.py;
  return m.py;
}

TwipRect SplitterDrag::PressV(const PaneRects& r, const PaneMetrics& m) {
  return {r.imgSplitterV.Left - 3 * m.px, r.imgSplitterV.Top, r.imgSplitterV.Width / 2,
          r.imgSplitterV.Height};
}

TwipRect SplitterDrag::PressH(const PaneRects& r) {
  // Drops any fraction and then halves as an integer, so 185 gives 92.
  const auto whole = static_cast<long long>(r.imgSplitterH.Height);
  return {r.imgSplitterH.Left, r.imgSplitterH.Top, r.imgSplitterH.Width,
          static_cast<double>(whole / 2)};
}

double SplitterDrag::MoveV(const PaneRects& r, const PaneMetrics& m, double offsetX) {
  double candidate = r.imgSplitterV.Left + offsetX;
  if (candidate < kSplitterMargin) candidate = kSplitterMargin;
  // Tested last, so the right limit wins when the client is too narrow for both margins: with W =
  // 600 and a margin of 375 the result is 225.
  if (candidate > m.W - kSplitterMargin) candidate = m.W - kSplitterMargin;
  return candidate;
}

double SplitterDrag::MoveH(const PaneRects& r, double offsetY) {
  double candidate = r.imgSplitterH.Top + offsetY;
  // Here the upper limit is tested first and wins when the two margins overlap.
  if (candidate < r.tvFolders.Top + kSplitterMargin) {
    candidate = r.tvFolders.Top + kSplitterMargin;
  } else if (candidate > r.tsListView.Top - kSplitterMargin) {
    candidate = r.tsListView.Top - kSplitterMargin;
  }
  return candidate;
}

std::array<double, 2> SplitterDrag::ReleaseV(const PaneRects& r, const PaneMetrics& m) {
  // The axis that was not dragged gets its frame measure added back, so the arrangement leaves
  // that grip in place. ReleaseH does the same for x.
  return {r.picSplitterV.Left, r.imgSplitterH.Top + m.fy()};
}

std::array<double, 2> SplitterDrag::ReleaseH(const PaneRects& r, const PaneMetrics& m) {
  return {r.imgSplitterV.Left + m.fx(), r.picSplitterH.Top};
}

QImage SplitterBarImage(int w, int h, const QColor& face, const QColor& dark) {
  // At least one pixel each way, because QImage gives a null image for a zero size.
  QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  image.fill(face);
  const QRgb darkRgb = dark.rgb();
  for (int row = 0; row <= h; ++row) {
    const int offset = row % 2;
    // Even rows darken columns 1, 3, 5 and odd rows 2, 4, 6, which makes a checkered pattern. Both
    // loops run up to and including the size, so the test inside keeps setPixel within the image.
    for (int column = offset + 1; column <= w - offset; column += 2) {
      if (row < image.height() && column < image.width()) image.setPixel(column, row, darkRgb);
    }
  }
  return image;
}

}  // namespace shell
