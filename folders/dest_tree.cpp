/*
 * Builds the destination chooser's folder tree branch by branch. A node's key, kept in an item
 * data role, ties it to its folder, so lookups walk the widget's nodes and compare keys.
 * AddDestNode follows the chain of folders from the root down to the wanted one and has
 * LoadChildren fill each branch that lacks the next link. LoadChildren lets PlanChildLoad decide
 * what to add, then changes the widget to match.
 */
#include "folders/dest_tree.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QHash>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "folders/folder_tree_data.h"
#include "folders/item_keys.h"
#include "platform/dao/database.h"

namespace folders {
namespace {

// The key role of the main tree's nodes, so either tree's helpers read both.
constexpr int kDestKeyRole = Qt::UserRole + 1;

QTreeWidgetItem* MakeNode(const QString& key, const QString& text) {
  auto* node = new QTreeWidgetItem(QStringList{text});
  node->setData(0, kDestKeyRole, key);
  if (!IsPlaceholderKey(key))
    node->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirIcon));
  return node;
}

bool HasRealChildren(const QTreeWidgetItem* node) {
  for (int i = 0; i < node->childCount(); ++i)
    if (!IsPlaceholderKey(NodeKey(node->child(i)))) return true;
  return false;
}

void RemovePlaceholders(QTreeWidgetItem* node) {
  // Runs backwards because takeChild shifts the later indexes down. It also hands the node over to
  // the caller, which must delete it.
  for (int i = node->childCount() - 1; i >= 0; --i)
    if (IsPlaceholderKey(NodeKey(node->child(i)))) delete node->takeChild(i);
}

// Loads the children of the folder whose node is `node`.
void LoadChildren(QTreeWidget* tree, dao::Database& db, QTreeWidgetItem* node, std::int32_t id,
                  bool reload) {
  QSet<std::int32_t> guard;
  for (const QTreeWidgetItem* a = node; a; a = a->parent())
    guard.insert(lvSubstractIDFromKey(NodeKey(a)));
  // One pass over the tree, not one per child asked about.
  QHash<QString, QTreeWidgetItem*> nodes;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) nodes.insert(NodeKey(*it), *it);
  const ChildLoad load = PlanChildLoad(
      db, id, reload,
      [&nodes](std::int32_t c) { return nodes.contains(ItemKey(kFolderPrefix, c)); },
      [&nodes](std::int32_t c) {
        const QTreeWidgetItem* n = nodes.value(ItemKey(kFolderPrefix, c));
        return n && n->childCount() > 0;
      },
      guard);
  if (load.add.isEmpty() && load.placeholders.isEmpty()) {
    // Nothing to add: the placeholder goes when real children already stand here or the plan lists
    // none. Otherwise it stays, so the folder can still be expanded.
    if (HasRealChildren(node) || load.listed.isEmpty()) RemovePlaceholders(node);
    return;
  }
  // From here on look up folder keys only: the map still holds pointers to the placeholders
  // deleted here.
  RemovePlaceholders(node);
  QList<QTreeWidgetItem*> added;
  added.reserve(load.add.size());
  for (const FolderNodeRow& row : load.add) {
    const QString key = ItemKey(kFolderPrefix, row.id);
    added.append(MakeNode(key, row.name));
    nodes.insert(key, added.last());
  }
  node->addChildren(added);
  // New nodes are appended behind the ones already present, so a reload has to sort the two
  // together.
  if (reload) SortDestChildren(node);
  for (std::int32_t c : load.placeholders)
    if (QTreeWidgetItem* child = nodes.value(ItemKey(kFolderPrefix, c)))
      child->addChild(MakeNode(ItemKey(kPlaceholderPrefix, c), QString()));
}

}  // namespace

QString NodeKey(const QTreeWidgetItem* node) {
  return node ? node->data(0, kDestKeyRole).toString() : QString();
}

QTreeWidgetItem* FindNode(const QTreeWidget* tree, const QString& key) {
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
    if (NodeKey(*it) == key) return *it;
  return nullptr;
}

QTreeWidgetItem* GetDestNode(const QTreeWidget* tree, std::int32_t id) {
  return FindNode(tree, ItemKey(kFolderPrefix, id));
}

QTreeWidgetItem* AddDestNode(QTreeWidget* tree, dao::Database& db, std::int32_t id,
                             bool bMakeVisible, bool bReload) {
  QTreeWidgetItem* root = GetDestNode(tree, 0);
  bool rootNew = false;
  if (!root) {
    root = MakeNode(kRootKey, QFileInfo(db.name()).fileName());
    tree->addTopLevelItem(root);
    rootNew = true;
  }
  // The chain starts at the root and must end at id. For folder 7 inside folder 3 it is 0, 3, 7;
  // for the root it is just 0 and the loop below does not run.
  QList<std::int32_t> chain{0};
  if (id > 0) {
    const FolderChain c = GetFolderChain(db, id);
    if (c.status != FolderChain::Ok || c.rows.isEmpty()) return nullptr;
    for (const FolderNodeRow& row : c.rows) chain.append(row.id);
  }
  // Each ancestor's branch holds the next link of the chain.
  QTreeWidgetItem* node = root;
  for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
    QTreeWidgetItem* next = GetDestNode(tree, chain.at(i + 1));
    // A node found under another parent counts as not loaded here, so this branch is read again.
    if (!next || next->parent() != node) {
      LoadChildren(tree, db, node, chain.at(i), rootNew && i == 0);
      next = GetDestNode(tree, chain.at(i + 1));
    }
    if (!next) return nullptr;
    if (bMakeVisible) node->setExpanded(true);
    node = next;
  }
  // A root made in this call gets its children with reload set exactly once: in the loop for a
  // deeper folder, here for the root itself.
  LoadChildren(tree, db, node, id, bReload || (rootNew && id == 0));
  if (bMakeVisible) tree->scrollToItem(node);
  return node;
}

QString FullPath(const QTreeWidgetItem* node) {
  QStringList texts;
  for (; node; node = node->parent()) texts.prepend(node->text(0));
  return texts.join(QLatin1Char('\\'));
}

void SortDestChildren(QTreeWidgetItem* node) {
  if (!node) return;
  QList<QTreeWidgetItem*> kids = node->takeChildren();
  // A stable sort keeps children whose names compare equal in their present order.
  std::stable_sort(kids.begin(), kids.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return CompareFolderNames(a->text(0), b->text(0)) < 0;
  });
  node->addChildren(kids);
}

}  // namespace folders
