/*
 * A move changes the database row first, and the tree widget is repaired only when MoveFolderRow
 * reports that the row really moved. repairTree then picks its repair by whether each of the two
 * nodes exists and can be seen, while PaintLock keeps the window from painting. Pending events run
 * before the lock ends and may destroy the part or the tree, so both are watched by guarded
 * pointers and tested again before the moved folder is opened or the current one selected.
 */
#include "folders/ecf_move_folder_tree.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTreeWidget>

#include "folders/ecf_move_folder.h"
#include "folders/folder_tree_data.h"
#include "folders/item_keys.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/log_writer.h"
#include "platform/dao/database.h"

namespace ECF {

namespace {

// Scrolling plays no part: a node outside the viewport still counts as seen. Its own expansion is
// not asked, only that of its ancestors.
bool CanBeSeen(const QTreeWidgetItem* node) {
  if (node == nullptr || node->isHidden()) return false;
  for (const QTreeWidgetItem* p = node->parent(); p != nullptr; p = p->parent())
    if (!p->isExpanded() || p->isHidden()) return false;
  return true;
}

// A node without children counts as loaded, so only a placeholder in first place asks for a
// reload.
bool ChildrenNotLoaded(const QTreeWidgetItem* node) {
  return node->childCount() > 0 &&
         folders::KeyOf(node->child(0)).startsWith(folders::kPlaceholderPrefix);
}

// The tree after the row moved, by which nodes exist and can be seen.
void repairTree(folders::MainFolders& part, QTreeWidget* tv, std::int32_t nId,
                std::int32_t nDestId) {
  QTreeWidgetItem* source = folders::GetNode(tv, nId);
  QTreeWidgetItem* dest = folders::GetNode(tv, nDestId);
  if (source == nullptr && dest != nullptr) {
    if (CanBeSeen(dest) && dest->isExpanded()) {
      part.AddNode(nId, tv, false, false);
    } else {
      // Asked before the reload, which may open the branch and change the answer.
      QTreeWidgetItem* v = FirstVisibleParentNode(dest);
      part.AddNode(nDestId, tv, false, true);
      if (v != nullptr) part.CollapseNode(folders::GetNode(tv, nDestId));
    }
  } else if (source != nullptr && dest == nullptr) {
    // A source that can be seen is its own first visible parent, so v may be the source itself.
    if (QTreeWidgetItem* v = FirstVisibleParentNode(source)) {
      part.CollapseNode(v);
      User::WriteLog(QStringLiteral("First visible parent of source = ") + v->text(0), false,
                     LOG_INFO);
    }
    // Removed last, because v may be this very node and its text is read above.
    folders::RemoveKeyedItem(tv, source);
  } else if (source != nullptr && dest != nullptr) {
    if (CanBeSeen(dest)) {
      if (ChildrenNotLoaded(dest)) part.AddNode(nDestId, tv, false, true);
      // Both nodes are looked up again by id, since the reload above may have rebuilt the branch.
      folders::MoveNodeUnder(tv, folders::GetNode(tv, nId), folders::GetNode(tv, nDestId));
    } else {
      QTreeWidgetItem* v = FirstVisibleParentNode(dest);
      part.AddNode(nDestId, tv, false, true);
      folders::MoveNodeUnder(tv, folders::GetNode(tv, nId), folders::GetNode(tv, nDestId));
      if (v != nullptr) part.CollapseNode(folders::GetNode(tv, nDestId));
    }
  }
}

class PaintLock {
 public:
  explicit PaintLock(QWidget* window) : window_(window), was_(window && window->updatesEnabled()) {
    if (window_) window_->setUpdatesEnabled(false);
  }
  ~PaintLock() {
    // Puts back the earlier setting instead of switching updates on, so a window already locked by
    // a caller stays locked.
    if (window_) window_->setUpdatesEnabled(was_);
  }
  PaintLock(const PaintLock&) = delete;
  PaintLock& operator=(const PaintLock&) = delete;

 private:
  QPointer<QWidget> window_;
  bool was_;
};

}  // namespace

QTreeWidgetItem* FirstVisibleParentNode(QTreeWidgetItem* node) {
  for (QTreeWidgetItem* n = node; n != nullptr; n = n->parent())
    if (CanBeSeen(n)) return n;
  return nullptr;
}

int MoveFolder(folders::MainFolders& part, std::int32_t nId, std::int32_t nDestId, bool bOpen) {
  // Nodes expanded below are the move's own: nothing loads through the
  // tree's expand handling.
  part.m_bMayExpand = false;
  dao::Database* db = part.hooks.database ? part.hooks.database() : nullptr;
  if (db == nullptr || !db->isOpen()) return kMoveFolderRefused;
  bool moved = false;
  const int result = MoveFolderRow(*db, nId, nDestId, &moved);
  if (result != kMoveFolderDone || !moved) return result;

  const QPointer<folders::MainFolders> alive(&part);
  const QPointer<QTreeWidget> tv(part.tvFolders);
  {
    // The window is not painted while nodes are rebuilt, whatever happens.
    PaintLock lock(tv->window());
    repairTree(part, tv, nId, nDestId);
    tv->update();
    QCoreApplication::processEvents();
  }
  // The window may have gone while events were handled.
  if (!alive || !tv) return kMoveFolderDone;

  // A moved folder that is already on show is not loaded again, even with bOpen; its node is only
  // selected.
  if (bOpen && nId != part.GetParent()) {
    part.FoldersLoad(nId, 0, true, false);
  } else {
    if (QTreeWidgetItem* current = folders::GetNode(tv, part.GetParent())) {
      tv->setCurrentItem(current);
      tv->scrollToItem(current);
    }
    // The folder on show may be the one that moved or lie below it.
    part.CurrentFolderPlaceChanged();
  }
  return kMoveFolderDone;
}

}  // namespace ECF
