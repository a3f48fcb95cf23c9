#pragma once
// The destination chooser: the user picks the folder that documents or a
// folder move to, or under which pictures are merged; a folder can be made
// under the chosen node and found by part of its name. OK hands over to the
// move or merge operation, which reads the chosen node.
//
// The chooser has no parent widget: the main window is disabled while it is
// open (the busy state), and a disabled parent would disable the chooser
// too. ShowOwnedBy keeps it above the main window all the same.

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "folders/dlg_search_destination.h"
#include "foundations/sub_class.h"

class QLabel;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace dao {
class Database;
}

// What the chooser needs of the main window.
struct DestinationHooks {
  // g_dbMain; null when no database is open.
  std::function<dao::Database*()> mainDatabase;
  // frmMain.DBMoveToFolder(-1) and frmMain.InitMerge(-1); a failure is
  // thrown (std::exception).
  std::function<void()> moveToFolder;
  std::function<void()> initMerge;
  // frmMain.SetOccupied(occupied, setFocus).
  std::function<void(bool, bool)> setOccupied;
  // A folder was made under parentId: the main tree, when it holds the
  // parent's node, adds "FK" + newId with `name` as the parent's last child
  // when addAsChild (the chooser's node was expanded already), else reloads
  // the parent's branch; then it sorts the parent's children.
  std::function<void(std::int32_t parentId, std::int32_t newId, const QString& name,
                     bool addAsChild)>
      mirrorNewFolder;
  // m_bAdminMode of the main window.
  bool adminMode = true;
};

class frmDestination : public QDialog, public SubClass::MinimumSizeSource {
  Q_OBJECT
 public:
  explicit frmDestination(DestinationHooks hooks = {});
  ~frmDestination() override;

  int GetMinWidth() const override { return 390; }
  int GetMinHeight() const override { return 280; }

  // 1 move, 2 merge; anything else: OK only closes the chooser.
  int m_nFunctionToCall = 1;
  // The control whose selection moves (the folder tree or the list on show).
  QPointer<QWidget> m_ctrlSource;
  bool m_bOk = false;

  // Shows the chooser modeless, kept above `owner` without being its child.
  void ShowOwnedBy(QWidget* owner);
  // lblInfo := "\" for the root or no selection, else "\A\B".
  void DisplayPath();
  // The chosen folder: the id of tvDest's selected node (0 for the root);
  // -1 when no node is selected.
  std::int32_t SelectedFolderId() const;
  // Makes folder id's node exist, selects it, scrolls to it and shows its
  // path; false when the folder has no node to show.
  bool ShowFolder(std::int32_t id);
  // The folder search's view of this chooser.
  DestinationSearchHooks SearchHooks();
  // Closes the chooser for good (its search dialog goes with it); when it is
  // still visible, as Cancel. The object is deleted later.
  void Unload();

  dao::Database* Database() const;

  QLabel* lblInfo = nullptr;
  QTreeWidget* tvDest = nullptr;
  QPushButton* cmdSearchFolder = nullptr;
  QPushButton* cmdCreateFolder = nullptr;
  QPushButton* cmdOk = nullptr;
  QPushButton* cmdCancel = nullptr;
  QStatusBar* StatusBar = nullptr;
  // The search dialog while it is loaded.
  dlgSearchDestination* SearchDialog() const { return search_; }

  void cmdOk_Click();
  void cmdCancel_Click();
  void cmdCreateFolder_Click();
  void cmdSearchFolder_Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadTree();
  void Layout();
  void LoadBranch(QTreeWidgetItem* node);
  void CancelEffects();

  DestinationHooks hooks_;
  bool m_bDestMayExpand = false;
  bool unloading_ = false;
  QPointer<dlgSearchDestination> search_;
};
