#pragma once
// The viewer's zoom: the zoom box cmbZoom with its drop-down button and the
// zoom menu miZoom, the zoom mode and factor, and the zoom commands. It
// knows nothing of the viewer: laying the pages out is asked of its hooks,
// and the zoom part of a layout is computed from the sizes handed in.
//
// User-interface thread only.

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "viewer/viewer_math.h"

class QAbstractButton;
class QAction;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;

namespace viewer {

struct ViewerZoomHooks {
  QAbstractButton* fitPageButton = nullptr;   // toolbar 4, tag 32
  QAbstractButton* fitWidthButton = nullptr;  // toolbar 4, tag 33
  std::function<bool()> databaseOpen;         // absent: none
  std::function<void()> layOut;               // UpdateViewerLayout
  // The layout of a fit to the width, the current page kept at the top.
  std::function<void()> layOutKeepingPage;
  // Gives the shown page the focus; false when it cannot be seen.
  std::function<bool()> focusPage;
};

class ViewerZoom {
 public:
  // The box, the button and the menu are made hidden on `parent`.
  ViewerZoom(QWidget* parent, ViewerZoomHooks hooks);
  ~ViewerZoom();
  ViewerZoom(const ViewerZoom&) = delete;
  ViewerZoom& operator=(const ViewerZoom&) = delete;

  // The zoom part of a layout: the mode from the fit buttons, the percentage
  // from the box, the previous zoom; the new zoom is kept in g_sngZoom.
  ZoomLayout Layout(ZoomLayoutIn in);
  // The box shows the zoom in force.
  void ShowZoom();
  int GetZoomPercent();
  // Zoom menu item 1 to 11 chosen.
  void miZoom_Click(int Index);
  // The zoom commands 30 (in), 31 (out), 32 (fit page), 33 (fit width).
  void ZoomAction(int actionId, bool databaseOpen);
  // The drop-down button beside the zoom box was pressed.
  void ToolbarDropDown_ButtonClick();

  bool fitPagePressed() const;
  bool fitWidthPressed() const;
  void setFitButtons(bool fitPage, bool fitWidth);

  // --- Controls (names as on the main window) ---
  QLineEdit* cmbZoom = nullptr;
  QToolButton* ToolbarDropDown = nullptr;
  QMenu* miZoomMain = nullptr;
  std::array<QAction*, 12> miZoom{};  // 1 to 11

  // --- State ---
  double g_sngZoom = 100;
  int m_nZoomMode = 3;
  // A zoom to the selection waits for the mouse to be released.
  bool m_bZoomPending = false;

 private:
  friend class ZoomBoxFilter;
  bool databaseOpen() const;
  void layOut();
  void cmbZoomLostFocus();
  void cmbZoomEnter();
  void cmbZoomEdited();

  ViewerZoomHooks h_;
  // Context of every connection: the box may outlive the zoom (it sits on
  // a toolbar), so destroying it cuts them off.
  std::unique_ptr<QObject> guard_;
  QPointer<QObject> zoomBoxFilter_;
};

}  // namespace viewer
