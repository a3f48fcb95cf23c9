#pragma once
// The main window. It is made of one part per subsystem (the folder tree and
// lists: folders::MainFolders; later the viewer, the menus and toolbars, the
// command dispatcher), each holding its subsystem's controls and state; this
// class makes the parts, places their widgets and hands the parts out.
//
// Every region lies on one client widget and is placed in twips, as the
// window was designed (10950 x 6810 twips): band bar, tree, lists, viewer
// pane, splitters and status bar alike. The menu bar lies outside it.
//
// Loading subclasses the window and, at the end, lvFolders, lvSearchResults
// and tvFolders; unloading removes the four in the same order and then
// releases the viewer's scroll bars.

#include <QMainWindow>
#include <memory>

#include "foundations/c_scrollbars.h"
#include "foundations/ex_viewer_wait_link.h"
#include "foundations/sub_class.h"
#include "shell/occupied/main_window_binding.h"

namespace folders {
class MainFolders;
}

class frmMain : public QMainWindow, public SubClass::MinimumSizeSource {
  Q_OBJECT
 public:
  frmMain();
  ~frmMain() override;

  folders::MainFolders& Folders() const { return *folders_; }
  // The client area every region is placed on.
  QWidget* Client() const { return client_; }

  // Minimum outer size in pixels: the splitter's position plus 2625 twips;
  // 350 when that splitter is hidden in command mode.
  int GetMinWidth() const override;
  int GetMinHeight() const override;

  // The busy state: commands return at once while it is set, and the
  // window's contents take no input; windows it owns stay usable.
  void SetOccupied(bool occupied, bool setFocus);

  // Rebuilds the caption and the application title.
  void SetCaption();

  // The unload steps: subclassing removed, scroll bars released. Runs once;
  // closing the window runs it too.
  void Form_Unload();

  // The viewer pane, holding the page viewer.
  QWidget* picContainer = nullptr;
  // Splitter grips: vertical between the left column and the viewer,
  // horizontal between the tree and the list.
  QWidget* imgSplitterV = nullptr;
  QWidget* imgSplitterH = nullptr;
  // The viewer's scroll bars, attached to picContainer; released on unload.
  std::unique_ptr<CScrollbars> CSb;
  // The window has been laid out by a resize at least once.
  bool m_bResizedBefore = false;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void placeDesign();

  QWidget* client_ = nullptr;
  folders::MainFolders* folders_ = nullptr;  // owned by client_
  // The system operations reach this window and the wait window through
  // these while the window exists.
  std::unique_ptr<shell::MainWindowBinding> binding_;
  ExViewerWaitLink waitWindow_;
  bool unloaded_ = false;
};
