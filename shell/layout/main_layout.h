#pragma once
// The main window's layout part: places the client area's widgets from the
// pane arithmetic, drives the splitter drags, the command-mode layout and
// the saved geometry. The main window hands it its widgets and a few
// operations of other parts; any widget may be missing (a null pointer).
//
// Call order in the main window:
//   load step 2:  after centring the window, LoadGeometry();
//   load step 9:  PlaceDragBars();
//   resizeEvent:  Form_Resize();
//   band bar height change: CoolBarHeightChanged(new height in twips);
//   command ECF_CMD_LAYOUT: ShowControls(flags);
//   unload step 4: SaveGeometry(...).
// GetMinWidth/GetMinHeight answer the window's minimum-size question; the
// minimum is applied again after every arrangement.

#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "shell/layout/pane_arrangement.h"

class QTabBar;
class QWidget;

// The band bar's room stays reserved above the panes (set by the first
// activation and by ShowControls).
extern bool g_bCoolBarShown;

namespace shell {

struct PaneWidgets {
  QWidget* window = nullptr;  // the top-level main window
  QWidget* client = nullptr;  // the area every region is placed on
  QWidget* CoolBar = nullptr;
  QWidget* tvFolders = nullptr;
  QWidget* imgSplitterH = nullptr;
  QWidget* lvFolders = nullptr;
  QWidget* lvSearchResults = nullptr;
  QWidget* lvFake = nullptr;
  QWidget* txtNoResult = nullptr;
  QTabBar* tsListView = nullptr;
  QWidget* imgSplitterV = nullptr;
  QWidget* picContainer = nullptr;
  QWidget* picSplitterV = nullptr;
  QWidget* picSplitterH = nullptr;
  QWidget* StatusBar = nullptr;
  std::array<QWidget*, 3> StatusPanels{};
  QWidget* picViewPort = nullptr;
};

// Operations of other parts the layout calls; an empty one is skipped.
struct LayoutHooks {
  std::function<void(bool)> ShowViewer;
  std::function<void()> UpdateViewerLayout;
  std::function<void()> ResetZoomIfEmpty;
  std::function<void()> SwitchTab;
  std::function<void()> SetState;
  // Shows or hides miOptions, miSelection, miImage and miHelp.
  std::function<void(bool)> SetMenusVisible;
};

class MainLayout : public QObject {
  Q_OBJECT
 public:
  MainLayout(const PaneWidgets& widgets, LayoutHooks hooks, QObject* parent = nullptr);
  ~MainLayout() override;

  // The places in twips; the widgets show them after the next arrangement.
  PaneRects& Panes() { return panes_; }
  const PaneRects& Panes() const { return panes_; }
  PaneMetrics Metrics() const;
  PaneFlags Flags() const;

  void ArrangePanes(double x, double y);
  void Form_Resize();
  void CoolBarHeightChanged(double heightTwips);
  int GetMinWidth() const;
  int GetMinHeight() const;
  void ShowControls(std::int16_t flags);
  // Puts the drag bars at the grips (they stay hidden until a drag).
  void PlaceDragBars();

  void LoadGeometry();
  // `columns`: a, l, b, c, d, e when the lists exist.
  void SaveGeometry(std::optional<std::array<double, 6>> columns, bool miEditVisible);

  bool m_bResizedBefore = false;
  bool m_bHiddenDocList = false;
  bool m_bHiddenSearchList = false;

  bool DraggingV() const { return dragV_; }
  bool DraggingH() const { return dragH_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply();
  void applyMinimumSize();
  void DrawSplitterBar(QWidget* bar);
  void place(QWidget* widget, const TwipRect& rect) const;

  PaneWidgets w_;
  LayoutHooks hooks_;
  PaneRects panes_;
  bool dragV_ = false;
  bool dragH_ = false;
  // The outer size a restore asked for before the window had its frame, and
  // the size it gave the window meanwhile.
  std::optional<QSize> pendingOuter_;
  QSize pendingClient_;
};

}  // namespace shell
