#pragma once
// The move command (command id 6) and the move itself: the folder selected in
// the tree, or the items selected in the list on show, go under a folder
// chosen in the destination chooser or dropped on in the tree. The database
// side is move_to_folder; the main window's tree and lists are reached
// through the hooks.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "folders/frm_destination.h"

class QWidget;

namespace dao {
class Database;
}

namespace editing {

// Where the main window's focus is when the command starts.
enum class MoveFocus { None, List, Tree, Other };

// A selected item of the list on show.
struct MoveListItem {
  QString key;
  QString text;
  std::int32_t tag = 0;  // the row id
  bool isFolder = false;
};

// What the move needs of the main window. Hooks left empty are skipped.
struct MoveHooks {
  QWidget* mainWindow = nullptr;
  std::function<dao::Database*()> mainDatabase;  // g_dbMain; null when none is open
  std::function<void(bool occupied, bool setFocus)> setOccupied;
  std::function<void(bool busy)> setBusyPointer;  // the hourglass, or the default pointer
  // The focus flags of the main window (m_bListHasFocus, m_bTreeHasFocus).
  bool* listHasFocus = nullptr;
  bool* treeHasFocus = nullptr;
  std::function<MoveFocus()> activeControl;
  std::function<bool()> viewerShowsDocument;  // lMain holds an image or the multipage view is on
  std::function<QString()> treeSelectedKey;   // empty when no node is selected
  QWidget* tvFolders = nullptr;
  std::function<QWidget*()> lvActiveRef;
  std::function<bool()> activeIsSearchResults;  // lvActiveRef is lvSearchResults
  // The selected items of the list on show, from the last to the first.
  std::function<QList<MoveListItem>()> selectedItems;
  std::function<void()> clearUndo;  // frmMain.ClearUndo
  // The tree after folder src went under dest: without a node for dest the
  // moved node goes and src opens; otherwise dest's branch is loaded and
  // src's node becomes its child.
  std::function<void(std::int32_t src, std::int32_t dest)> repairTreeAfterFolderMove;
  // A folder row of a moved list item: its node leaves the tree.
  std::function<void(std::int32_t folderId)> removeTreeNode;
  // A moved search hit: the document list drops its copy, or gains one when
  // dest is the folder it shows (folders are never copied). dest -1: the
  // hit's row is gone; only the drop applies.
  std::function<void(const MoveListItem& item, std::int32_t dest)> syncDocumentList;
  std::function<void(const QString& key)> removeListItem;  // from the list on show
  // The search results after these documents and folders moved, or were
  // found gone: their entries show where they lie now, or leave.
  std::function<void(const QList<std::int32_t>& ids)> refreshSearchResults;
  // frmMain.AddNode(dest, tvFolders, its expanded state, True), then sorted.
  std::function<void(std::int32_t dest)> reloadTreeBranch;
  std::function<void()> focusActiveList;
  std::function<std::int32_t()> currentFolder;  // frmMain.GetParent
  // Selects and shows the list's first item (none when it is empty).
  std::function<void()> showFirstListItem;
  // The chooser's own needs (its database, mirror, mode); its OK and Cancel
  // are wired here.
  DestinationHooks chooser;
  // Whether the entries keyed so in the list on show still are the
  // documents they show; when not, the user was told and the list shows
  // what is there now, and nothing is done. Absent: they stand.
  std::function<bool(const QStringList& keys)> entriesStand;
};

class MoveCommands {
 public:
  explicit MoveCommands(MoveHooks hooks);
  ~MoveCommands();
  MoveCommands(const MoveCommands&) = delete;
  MoveCommands& operator=(const MoveCommands&) = delete;

  // frmMain.MoveSelection: opens the chooser modeless when there is
  // something to move, with the program busy until it closes.
  void MoveSelection();
  // frmMain.DBMoveToFolder: -1 takes the destination and the source from the
  // chooser. A destination that is no folder (any more) moves nothing. Each
  // list item moves whole in a level of its own, all inside one commit. A
  // database failure is logged and shown; the pointer and the busy state
  // return to normal. The result is always false.
  bool DBMoveToFolder(std::int32_t nDragDestId);

  frmDestination* Destination() const { return dest_; }

 private:
  void MoveFolder(dao::Database& db, std::int32_t dest);
  void MoveItems(dao::Database& db, std::int32_t dest);
  // The items still are what their entries show (entriesStand).
  bool ItemsStand(const QList<MoveListItem>& items);
  void Pointer(bool busy);
  void Occupied(bool occupied, bool setFocus);
  void UnloadDestination();
  void RefreshSearchResults(const QList<std::int32_t>& ids);
  // The failure's red line and box; the pointer and the busy state return
  // to normal.
  void ReportFailure(const QString& description, int number);

  MoveHooks hooks_;
  QPointer<frmDestination> dest_;
};

}  // namespace editing
