// The folder tree: nodes built lazily from the database, one level at a time,
// with an empty placeholder under each folder whose children are not loaded.
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QApplication>
#include <QTreeWidget>

#include "platform/ui/message_box.h"
#include "folders/folder_tree_data.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/sub_class.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "foundations/program_state/program_globals.h"

namespace folders {
namespace {

struct CountScope {
  int& n;
  explicit CountScope(int& c) : n(c) { ++n; }
  ~CountScope() { --n; }
};

void logFailure(const std::exception& e) {
  if (auto* d = dynamic_cast<const dao::DaoError*>(&e))
    User::WriteLog(d->description() + QStringLiteral(" (") + QString::number(d->number()) +
                       QLatin1Char(')'),
                   true, LOG_ERROR);
  else
    User::WriteLog(QString::fromUtf8(e.what()), true, LOG_ERROR);
}

}  // namespace

QTreeWidgetItem* MainFolders::addRoot(QTreeWidget* tv) {
  ClearKeyed(tv);
  dao::Database* d = db();
  const QString file = d ? FileOperations::GetFileName(d->name()) : QString();
  const QString text = file.left(file.size() - FileOperations::GetExtension(file).size());
  QTreeWidgetItem* root = AddKeyedItem(tv, nullptr, kRootKey, text);
  SetImage(root, 2);
  return root;
}

void MainFolders::addChildSorted(QTreeWidget* tv, QTreeWidgetItem* parent, std::int32_t id,
                                 const QString& name) {
  if (!parent) return;
  // After every sibling that does not sort behind the name: the database's
  // order, also for nodes added after the first load.
  int lo = 0;
  int hi = parent->childCount();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (CompareFolderNames(parent->child(mid)->text(0), name) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (QTreeWidgetItem* node = AddKeyedItem(tv, parent, ItemKey(kFolderPrefix, id), name, lo))
    SetImage(node, 2);
}

void MainFolders::makeVisible(QTreeWidget* tv, QTreeWidgetItem* node) {
  CountScope quiet(programmatic_);
  for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
  tv->scrollToItem(node);
}

void MainFolders::loadChildren(dao::Database& d, std::int32_t id, QTreeWidget* tv, bool bReload,
                               const QSet<std::int32_t>& guard) {
  auto hasNode = [tv](std::int32_t c) { return GetNode(tv, c) != nullptr; };
  auto hasChildren = [tv](std::int32_t c) {
    QTreeWidgetItem* n = GetNode(tv, c);
    return n && n->childCount() > 0;
  };
  const ChildLoad load = PlanChildLoad(d, id, bReload, hasNode, hasChildren, guard);
  RemoveKeyedItem(tv, GetNode(tv, id, kPlaceholderPrefix));
  QTreeWidgetItem* node = GetNode(tv, id);
  if (node && node->childCount() == 0) {
    // A first load: the query gives the database's order, so the children
    // go in as they come, in one batch.
    // The placeholders of the children with children of their own go in
    // with them.
    const QSet<std::int32_t> withChildren(load.placeholders.begin(), load.placeholders.end());
    KeyedBatch batch(tv);
    for (const FolderNodeRow& row : load.add) {
      QTreeWidgetItem* child = batch.add(ItemKey(kFolderPrefix, row.id), row.name, 2);
      if (child && withChildren.contains(row.id))
        batch.addChild(child, ItemKey(kPlaceholderPrefix, row.id));
    }
    batch.place(node);
  } else {
    for (const FolderNodeRow& row : load.add) addChildSorted(tv, node, row.id, row.name);
  }
  for (std::int32_t c : load.placeholders) {
    QTreeWidgetItem* child = GetNode(tv, c);
    if (child && child->childCount() == 0)
      AddKeyedItem(tv, child, ItemKey(kPlaceholderPrefix, c), QString());
  }
}

std::int32_t MainFolders::AddNode(std::int32_t id, QTreeWidget* tv, bool bExpand, bool bReload) {
  dao::Database* d = db();
  if (!d || d->name().isEmpty()) return 0;
  QSet<std::int32_t> guard;
  QTreeWidgetItem* node = GetNode(tv, id);
  if (!node && id == 0) node = addRoot(tv);
  if (!node) {
    const FolderChain chain = GetFolderChain(*d, id);
    if (chain.status != FolderChain::Ok) {
      ui::MsgBox(QString::fromLatin1(kMissingParentText), QMessageBox::Information,
                 QMessageBox::Ok, QString(), QMessageBox::NoButton, QApplication::activeWindow());
      node = addRoot(tv);
    } else {
      // From the top down, each missing node is made by loading its parent's
      // children; one added to its folder after that load is added alone.
      try {
        if (!GetNode(tv, 0)) {
          addRoot(tv);
          loadChildren(*d, 0, tv, false, {});
        }
        for (const FolderNodeRow& row : chain.rows) {
          if (!GetNode(tv, row.id)) {
            loadChildren(*d, row.parent, tv, false, guard);
            if (!GetNode(tv, row.id))
              addChildSorted(tv, GetNode(tv, row.parent), row.id, row.name);
          }
          guard.insert(row.id);
        }
      } catch (const std::exception& e) {
        logFailure(e);
      }
      node = GetNode(tv, id);
    }
  } else {
    for (QTreeWidgetItem* p = node; p; p = p->parent()) guard.insert(lvSubstractIDFromKey(KeyOf(p)));
  }
  if (bExpand && node) makeVisible(tv, node);
  // An expansion has just loaded this folder's children: the folder load
  // that follows it does not plan them again.
  if (bReload || loadedByExpand_ != id || tv != tvFolders) loadChildren(*d, id, tv, bReload, guard);
  return id;
}

bool MainFolders::ExpandNode(std::int32_t id, QTreeWidget* tv) {
  QTreeWidgetItem* node = GetNode(tv, id);
  if (!node) return false;
  makeVisible(tv, node);
  return true;
}

bool MainFolders::NodeIsDescendant(const QTreeWidgetItem* node, const QTreeWidgetItem* target) {
  // A list item is never a tree node's descendant.
  if (node == nullptr || target == nullptr || target->treeWidget() != node->treeWidget())
    return false;
  for (const QTreeWidgetItem* t = target; t != nullptr; t = t->parent())
    if (t == node) return true;
  return false;
}

void MainFolders::CollapseNode(QTreeWidgetItem* node) {
  if (!node) return;
  CountScope quiet(programmatic_);
  node->setExpanded(false);
}

bool MainFolders::treePress(QMouseEvent* event) {
  setState();
  if (event->button() != Qt::LeftButton) return false;
  m_bMayExpand = true;
  QTreeWidgetItem* node = tvFolders->itemAt(event->position().toPoint());
  m_nodePressed = KeyOf(node);
  if (!node) return false;
  tvFolders->setCurrentItem(node);
  // The root is known by its key: a folder may bear the database's name.
  if (KeyOf(node) == kRootKey) {
    m_nodePressed.clear();
    tvFolders_NodeClick(node);
  }
  return false;
}

void MainFolders::tvFolders_NodeClick(QTreeWidgetItem* node) {
  InputLockScope lock(1);
  if (!node) return;
  try {
    const QString key = KeyOf(node);
    emit NodeOpening(node);
    if (g_bEcfMode && m_bMixedContent) {
      if (QTreeWidgetItem* again = KeysOf(tvFolders).find(key)) {
        tvFolders->setCurrentItem(again);
        CountScope quiet(programmatic_);
        again->setExpanded(true);
      }
      FoldersLoad(key.mid(2).toLongLong(), 0, true, false);
      return;
    }
    if (QTreeWidgetItem* sel = tvFolders->currentItem()) {
      const std::int32_t id = KeyOf(sel).mid(2).toInt();
      m_bMayExpand = false;
      if (id != GetParent()) FoldersLoad(id, 0, true, false);
      SelectTab(1);
    }
  } catch (const std::exception& e) {
    logFailure(e);
  }
}

void MainFolders::tvFolders_Expand(QTreeWidgetItem* node) {
  if (!m_bMayExpand || programmatic_ || !node) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  tvFolders->setUpdatesEnabled(false);
  try {
    const QString key = KeyOf(node);
    tvFolders->setCurrentItem(node);
    const std::int32_t id = key.mid(2).toInt();
    AddNode(id, tvFolders, true, false);
    loadedByExpand_ = id;
    if (id != GetParent()) FoldersLoad(id, 0, true, false);
  } catch (const std::exception& e) {
    logFailure(e);
  }
  loadedByExpand_ = -1;
  m_bMayExpand = false;
  tvFolders->setUpdatesEnabled(true);
  QGuiApplication::restoreOverrideCursor();
}

void MainFolders::tvFolders_Collapse(QTreeWidgetItem* node) {
  if (collapseGuard_ || programmatic_ || !node) return;
  collapseGuard_ = true;
  try {
    m_bMayExpand = false;
    const QString key = KeyOf(node);
    if (key == kRootKey) {
      FoldersLoad(0, 1, true, false);
      tvFolders->collapseAll();
    } else {
      const std::int32_t id = lvSubstractIDFromKey(key);
      if (id != GetParent()) FoldersLoad(id, 0, true, false);
    }
  } catch (const std::exception& e) {
    logFailure(e);
  }
  m_bMayExpand = false;
  collapseGuard_ = false;
}

}  // namespace folders
