#pragma once
// The delete command (command id 8, Del, miDelete, piDelete,
// piDeleteFolder) and the viewer's page deletion (piDeletePage): the
// folder selected in the tree, the items selected in the list on show, or
// the page on show. The walks over the archive are delete_walks and
// remove_page; the main window's tree, lists and viewer are reached through
// the hooks, by item keys only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "editing/delete_walks.h"
#include "foundations/frm_progress.h"

class QWidget;

namespace editing {

enum class DeleteFocus { None, List, Tree, Viewport, Other };

// A selected item of the list on show.
struct DeleteListItem {
  QString key;
  std::int32_t tag = 0;
};

struct DeleteCommandHooks {
  QWidget* mainWindow = nullptr;
  // The command does nothing while one of these holds.
  std::function<bool()> refused;  // busy, command mode, reader, user mode
  std::function<void(bool occupied, bool setFocus)> setOccupied;
  std::function<void(bool busy)> setBusyPointer;
  bool* listHasFocus = nullptr;  // m_bListHasFocus
  bool* treeHasFocus = nullptr;  // m_bTreeHasFocus
  std::function<DeleteFocus()> activeControl;
  std::function<bool()> multiPageView;  // m_bMultiPageView
  std::function<void()> clearUndo;
  // OpenPicbase(id, True): the row's sub database, with the loader's boxes.
  std::function<bool(std::int32_t id)> openPicture;
  // The tree: its selected node's key and text ("" when none).
  std::function<QString()> treeSelectedKey;
  std::function<QString()> treeSelectedText;
  // TreeIDIsParent(id, current folder): the folder on show is id or lies in it.
  std::function<bool(std::int32_t id)> showsFolderInside;
  // Removes folder id's node, its parent selected and in view; answers the
  // parent's id (-1 when the node was not in the tree).
  std::function<std::int32_t(std::int32_t id)> removeTreeNode;
  std::function<void(std::int32_t id)> openFolder;  // FoldersLoad(id, 0, True, False)
  // The selected items of the list on show, the last first.
  std::function<QList<DeleteListItem>()> selectedItems;
  std::function<bool()> activeIsSearchResults;
  std::function<void(const QString& key)> removeListItem;         // from the list on show
  std::function<void(std::int32_t tag)> removeSearchItemByTag;    // first search item of that tag
  std::function<void(const QString& key)> removeSearchItemByKey;  // from lvSearchResults
  // The page on show: its number (the current PageTable record's nPage).
  std::function<std::int32_t()> currentPage;
  std::function<void()> deInitViewer;
  // The multipage item `key` now heads at newId and has one page fewer;
  // it is shown again at page `page`.
  std::function<void(const QString& key, std::int32_t newId, std::int32_t page)> pageRemoved;
  // A document lost a page: lvSearchResults drops every item of it, whose
  // page numbers no longer hold.
  std::function<void(std::int32_t headId)> dropSearchResults;
  // The closing steps: the search results brought up to date, focus and
  // show the list on show, repaint, the search tab's refresh; then the
  // tree's focus after the tree branch.
  std::function<void()> closing;
  std::function<void()> afterBusy;  // once the busy state is cleared
  std::function<void()> focusTree;
  // Whether the entries keyed so in the list on show still are the
  // documents they show; when not, the user was told and the list shows
  // what is there now, and nothing is done. Absent: they stand.
  std::function<bool(const QStringList& keys)> entriesStand;
};

class DeleteCommands {
 public:
  explicit DeleteCommands(DeleteCommandHooks hooks);
  ~DeleteCommands();
  DeleteCommands(const DeleteCommands&) = delete;
  DeleteCommands& operator=(const DeleteCommands&) = delete;

  // frmMain.DeleteSelection: False when a question was cancelled or the
  // last document handled had to stay.
  bool DeleteSelection();
  // frmMain.DeleteCurrentPage.
  bool DeleteCurrentPage();
  // The progress window of the running command (none between runs).
  frmProgress* Progress() const { return progress_.data(); }

 private:
  // The entries still are what they show (entriesStand).
  bool ItemsStand(const QList<DeleteListItem>& items);
  bool TreeBranch();
  bool ListBranch();
  // One folder from the tree or the list; its row and node go when
  // everything below went.
  bool DeleteFolder(std::int32_t id, const QString& name, bool fromList, const QString& key);
  bool DeleteListDocument(const DeleteListItem& item, const QString& name, bool& stop);
  DeleteHooks WalkHooks();
  void ShowProgress();
  void Occupied(bool occupied);
  void Pointer(bool busy);
  bool Cancelled() const;

  DeleteCommandHooks hooks_;
  QPointer<frmProgress> progress_;
};

}  // namespace editing
