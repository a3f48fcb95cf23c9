// The folder tree: nodes built lazily from the database, one level at a time,
// with an empty placeholder under each folder whose children are not loaded.
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QApplication>
#include <QTreeWidget>

#include "platform/ui/message_box.h"
#include "folders/entry_check.h"
#include "folders/folder_tree_data.h"
#include "folders/main_folders.h"
#include "folders/node_order.h"
#include "folders/view_keys.h"
#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/sub_class.h"
#include "foundations/window_task.h"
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
  if (QTreeWidgetItem* node = AddKeyedItem(tv, parent, ItemKey(kFolderPrefix, id), name,
                                           SortedChildIndex(parent, name)))
    SetImage(node, 2);
}

void MainFolders::addChildNodes(QTreeWidget* tv, QTreeWidgetItem* node,
                                const QList<FolderNodeRow>& rows,
                                const QList<std::int32_t>& placeholders) {
  if (node && node->childCount() == 0) {
    // A first load: the query gives the database's order, so the children
    // go in as they come, in one batch. The placeholders of the children
    // with children of their own go in with them.
    const QSet<std::int32_t> withChildren(placeholders.begin(), placeholders.end());
    KeyedBatch batch(tv);
    for (const FolderNodeRow& row : rows) {
      QTreeWidgetItem* child = batch.add(ItemKey(kFolderPrefix, row.id), row.name, 2);
      if (child && withChildren.contains(row.id))
        batch.addChild(child, ItemKey(kPlaceholderPrefix, row.id));
    }
    batch.place(node);
  } else {
    for (const FolderNodeRow& row : rows) addChildSorted(tv, node, row.id, row.name);
  }
  for (std::int32_t c : placeholders) {
    QTreeWidgetItem* child = GetNode(tv, c);
    if (child && child->childCount() == 0)
      AddKeyedItem(tv, child, ItemKey(kPlaceholderPrefix, c), QString());
  }
}

void MainFolders::makeVisible(QTreeWidget* tv, QTreeWidgetItem* node) {
  CountScope quiet(programmatic_);
  for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
  tv->scrollToItem(node);
}

void MainFolders::loadChildren(dao::Database& d, std::int32_t id, QTreeWidget* tv, ChildRead read,
                               const QSet<std::int32_t>& guard) {
  if (read == ChildRead::Now) {
    syncChildren(d, id, tv, guard);
    return;
  }
  auto hasNode = [tv](std::int32_t c) { return GetNode(tv, c) != nullptr; };
  auto hasChildren = [tv](std::int32_t c) {
    QTreeWidgetItem* n = GetNode(tv, c);
    return n && n->childCount() > 0;
  };
  const ChildLoad load =
      PlanChildLoad(d, id, read == ChildRead::Reload, hasNode, hasChildren, guard);
  RemoveKeyedItem(tv, GetNode(tv, id, kPlaceholderPrefix));
  addChildNodes(tv, GetNode(tv, id), load.add, load.placeholders);
}

namespace {

ShownChild::Children childrenOf(const QTreeWidgetItem* node) {
  if (node->childCount() == 0) return ShownChild::None;
  if (node->childCount() == 1 && IsPlaceholderKey(KeyOf(node->child(0))))
    return ShownChild::Placeholder;
  return ShownChild::Loaded;
}

// A folder as the search results would list it: what the entries' check
// asks of a node.
ShownEntry folderEntry(std::int32_t id) {
  ShownEntry e;
  e.key = ItemKey(kFolderPrefix, id);
  e.tag = id;
  return e;
}

}  // namespace

void MainFolders::syncChildren(dao::Database& d, std::int32_t id, QTreeWidget* tv,
                               const QSet<std::int32_t>& guard) {
  QTreeWidgetItem* node = GetNode(tv, id);
  if (!node) return;
  RemoveKeyedItem(tv, GetNode(tv, id, kPlaceholderPrefix));
  QList<ShownChild> shown;
  for (int i = 0; i < node->childCount(); ++i) {
    const QTreeWidgetItem* c = node->child(i);
    shown.append({lvSubstractIDFromKey(KeyOf(c)), c->text(0), childrenOf(c)});
  }
  const auto elsewhere = [tv, node](std::int32_t c) -> std::optional<ShownChild> {
    const QTreeWidgetItem* n = GetNode(tv, c);
    // A node above this one stays where it is: it cannot go below itself.
    if (!n || n->parent() == node || NodeIsDescendant(n, node)) return std::nullopt;
    return ShownChild{c, n->text(0), childrenOf(n)};
  };
  const ChildSync sync = PlanChildSync(d, id, shown, elsewhere, guard);
  // Moved here first: a node may come from below one that goes.
  for (const FolderNodeRow& row : sync.moveHere) placeSorted(tv, GetNode(tv, row.id), node);
  for (std::int32_t c : sync.gone) RemoveKeyedItem(tv, GetNode(tv, c));
  addChildNodes(tv, node, sync.add, sync.placeholders);
  for (const FolderNodeRow& row : sync.renamed) {
    if (QTreeWidgetItem* child = GetNode(tv, row.id)) {
      child->setText(0, row.name);
      placeSorted(tv, child, node);
    }
  }
  for (std::int32_t c : sync.bare) RemoveKeyedItem(tv, GetNode(tv, c, kPlaceholderPrefix));
}

void MainFolders::placeSorted(QTreeWidget* tv, QTreeWidgetItem* node, QTreeWidgetItem* parent) {
  if (!node || !parent || NodeIsDescendant(node, parent)) return;
  // The view forgets what it expanded below an item taken out of it.
  QList<QTreeWidgetItem*> expanded;
  QList<QTreeWidgetItem*> walk{node};
  while (!walk.isEmpty()) {
    QTreeWidgetItem* n = walk.takeLast();
    if (n->isExpanded()) expanded.append(n);
    for (int i = 0; i < n->childCount(); ++i) walk.append(n->child(i));
  }
  QTreeWidgetItem* current = tv->currentItem();
  const bool keepCurrent = current && NodeIsDescendant(node, current);
  CountScope quiet(programmatic_);
  PutAmongChildren(tv, node, parent);
  for (QTreeWidgetItem* n : expanded) n->setExpanded(true);
  if (keepCurrent) tv->setCurrentItem(current);
}

bool MainFolders::placeChain(QTreeWidget* tv, const QList<FolderNodeRow>& chain) {
  QTreeWidgetItem* parent = GetNode(tv, 0);
  for (const FolderNodeRow& row : chain) {
    QTreeWidgetItem* node = GetNode(tv, row.id);
    if (!node || !parent) return true;  // what is missing is built as ever
    if (node->parent() != parent) {
      RemoveKeyedItem(tv, node);
      return false;
    }
    if (node->text(0) != row.name) {
      node->setText(0, row.name);
      placeSorted(tv, node, parent);
    }
    parent = node;
  }
  return true;
}

std::int32_t MainFolders::AddNode(std::int32_t id, QTreeWidget* tv, bool bExpand, bool bReload) {
  return addNode(id, tv, bExpand, bReload ? ChildRead::Reload : ChildRead::Loaded);
}

std::int32_t MainFolders::addNode(std::int32_t id, QTreeWidget* tv, bool bExpand, ChildRead read) {
  dao::Database* d = db();
  if (!d || d->name().isEmpty()) return 0;
  // An expansion has just read this folder's branch: the folder load that
  // follows it does not read it again.
  const bool justRead = tv == tvFolders && loadedByExpand_ == id && read != ChildRead::Reload;
  QSet<std::int32_t> guard;
  QTreeWidgetItem* node = GetNode(tv, id);
  if (!node && id == 0) node = addRoot(tv);
  if (node && id != 0 && read == ChildRead::Now && !justRead) {
    // Another program may have renamed or moved the folder or one above it.
    const FolderChain chain = GetFolderChain(*d, id);
    if (chain.status == FolderChain::Ok && !placeChain(tv, chain.rows)) node = GetNode(tv, id);
  }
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
          loadChildren(*d, 0, tv, ChildRead::Loaded, {});
        }
        for (const FolderNodeRow& row : chain.rows) {
          if (!GetNode(tv, row.id)) {
            loadChildren(*d, row.parent, tv, ChildRead::Loaded, guard);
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
  if (!justRead) loadChildren(*d, id, tv, read, guard);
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
    const User::WindowTask task(false);
    tvFolders_NodeClick(node);
  }
  return false;
}

bool MainFolders::FolderNodeStands(std::int32_t id, bool tell) {
  dao::Database* d = db();
  QTreeWidgetItem* node = GetNode(tvFolders, id);
  if (id <= 0 || !d || !node) return true;
  // The node and the folder nodes above it, read in one go: those that
  // went with it leave with it.
  QList<ShownEntry> chain;
  for (QTreeWidgetItem* n = node; n && KeyOf(n) != kRootKey; n = n->parent()) {
    const std::int32_t f = lvSubstractIDFromKey(KeyOf(n));
    chain.append(folderEntry(f));
  }
  // Whether the folder on show stands, and which folder above it does.
  QList<ShownEntry> shown;
  for (std::int32_t f : ancestors_)
    if (f > 0) shown.append(folderEntry(f));
  QList<EntryNow> nodes;
  QList<EntryNow> above;
  try {
    nodes = CheckEntries(*d, EntryList::SearchResults, chain);
    if (nodes.first().fate == EntryFate::Stands) return true;
    above = CheckEntries(*d, EntryList::SearchResults, shown);
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Unable to check the folder node: %1 (%2)")
                       .arg(e.description())
                       .arg(e.number()),
                   true, LOG_ERROR);
    return true;
  }
  qsizetype top = 0;
  while (top + 1 < chain.size() && nodes[top + 1].fate != EntryFate::Stands) ++top;
  QTreeWidgetItem* gone = GetNode(tvFolders, chain[top].tag);
  QTreeWidgetItem* showing = GetNode(tvFolders, currentFolder_);
  const bool showsInside = currentFolder_ > 0 && (ancestors_.contains(chain[top].tag) ||
                                                  NodeIsDescendant(gone, showing));
  User::WriteLog(QStringLiteral("The folder [%1] no longer exists").arg(id), true, LOG_ERROR);
  RemoveKeyedItem(tvFolders, gone);
  if (showsInside) {
    // The list shows what is there: the folder on show when it was moved
    // out before, else the nearest folder above it that stands, else the
    // top level.
    std::int32_t open = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
      if (above[i].fate == EntryFate::Stands) {
        open = shown[i].tag;
        break;
      }
    }
    if (open == currentFolder_)
      CurrentFolderPlaceChanged();
    else
      FoldersLoad(open, 0, true, false);
  } else {
    highlightCurrentFolder();
  }
  if (tell) SayEntryGone();
  return false;
}

void MainFolders::tvFolders_NodeClick(QTreeWidgetItem* node) {
  InputLockScope lock(1);
  if (!node) return;
  try {
    const QString key = KeyOf(node);
    emit NodeOpening(node);
    if (g_bEcfMode && m_bMixedContent) {
      if (!FolderNodeStands(lvSubstractIDFromKey(key))) return;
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
      // A folder another program deleted opens nothing.
      if (!FolderNodeStands(id)) return;
      if (id != GetParent())
        FoldersLoad(id, 0, true, false);
      else
        reopenCurrentFolder();
      SelectTab(1);
    }
  } catch (const std::exception& e) {
    logFailure(e);
  }
}

void MainFolders::tvFolders_Expand(QTreeWidgetItem* node) {
  if (!m_bMayExpand || programmatic_ || !node) return;
  const std::int32_t id = KeyOf(node).mid(2).toInt();
  try {
    // Before the tree is locked: a folder that went is said with a box.
    if (!FolderNodeStands(id)) {
      m_bMayExpand = false;
      return;
    }
  } catch (const std::exception& e) {
    logFailure(e);
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  tvFolders->setUpdatesEnabled(false);
  try {
    tvFolders->setCurrentItem(node);
    // The branch as the archive holds it now; siblings keep their state.
    addNode(id, tvFolders, true, ChildRead::Now);
    // Moved by another program, the node was built again where the folder
    // lies now: that one is the one expanded.
    if (QTreeWidgetItem* again = GetNode(tvFolders, id)) {
      CountScope quiet(programmatic_);
      tvFolders->setCurrentItem(again);
      again->setExpanded(true);
    }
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
      if (FolderNodeStands(id) && id != GetParent()) FoldersLoad(id, 0, true, false);
    }
  } catch (const std::exception& e) {
    logFailure(e);
  }
  m_bMayExpand = false;
  collapseGuard_ = false;
}

}  // namespace folders
