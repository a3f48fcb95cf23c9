#pragma once
// frmMain.SetState: recomputes which commands can be used now and applies
// the result to the menu items, toolbar buttons and the image-edit band.
//
// The main window owns one CommandState and calls SetState wherever the
// inputs may have changed (focus of a list, the tree or the viewport, a
// shown item, a region, a layout, the end of the first activation and of
// text recognition, the command server's layout changes). Inputs owned by
// other parts are read through the sources; a missing source counts as
// absent (nothing selected, no image). User-interface thread only.

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "foundations/program_state/reader_edition.h"
#include "shell/dispatch/state_rules.h"

class QTreeWidget;
class QTreeWidgetItem;
namespace folders {
class ListRow;
class ListView;
}  // namespace folders
class QWidget;

namespace viewer {
class MainViewer;
}

namespace shell {

class MainMenus;
class MainToolbars;

struct CommandStateSources {
  QPointer<QWidget> window;  // the main window: its focus widget and own Visible
  QPointer<QTreeWidget> tvFolders;
  QPointer<folders::ListView> lvFolders;
  QPointer<folders::ListView> lvSearchResults;
  QPointer<QWidget> picViewPort;
  std::function<folders::ListView*()> ActiveList;  // lvActiveRef

  std::function<bool()> SetStateEnabled;                 // g_bSetStateEnabled
  std::function<QString()> OpenDatabase;                 // g_sOpenDatabase
  std::function<QString()> OpenSubDatabase;              // g_sOpenSubDatabase
  std::function<bool()> ReadOnlyDatabase;                // g_bReadOnlyDatabase
  std::function<bool()> EcfMode;                         // g_bEcfMode
  std::function<bool()> MultiSelection;                  // lvMultiSelection
  std::function<QString(const QTreeWidgetItem*)> KeyOf;  // a tree node's key
  // The page control on show holds an image, and has a region.
  std::function<bool()> Image;
  std::function<bool()> Region;
  bool readerEdition = ReaderEdition;  // the reader's own rules
};

// Image and region of the viewer's page control on show: the current page's
// control in the multipage view, else lMain.
bool ShownImage(const viewer::MainViewer& viewer);
bool ShownRegion(const viewer::MainViewer& viewer);

class CommandState {
 public:
  CommandState(CommandStateSources sources, MainMenus* menus, MainToolbars* toolbars);

  // frmMain.SetState: nothing at all while SetStateEnabled is false.
  void SetState();

  // The inputs as SetState reads them now; runs the focus step.
  StateInputs Gather();

  // The focus flags of the list on show and the tree.
  bool m_bListHasFocus = false;
  bool m_bTreeHasFocus = false;

 private:
  CommandStateSources s_;
  QPointer<MainMenus> menus_;
  QPointer<MainToolbars> toolbars_;
};

// Applies the assignments in order; each one on its own, a missing control
// is passed over.
void ApplyState(const std::vector<StateAssignment>& assignments, MainMenus* menus,
                MainToolbars* toolbars);

}  // namespace shell
