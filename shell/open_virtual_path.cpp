#include "shell/open_virtual_path.h"

#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <stdexcept>

#include "folders/item_keys.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"

namespace shell {
namespace {

// The tree's root node, made when missing: a path always hands back a node.
QTreeWidgetItem* rootNode(folders::MainFolders& f) {
  if (QTreeWidgetItem* root = folders::GetNode(f.tvFolders, 0)) return root;
  f.AddNode(0, f.tvFolders, false, false);
  return folders::GetNode(f.tvFolders, 0);
}

// A node whose children are loaded: none, or a first child that is no
// placeholder.
bool childrenLoaded(const QTreeWidgetItem* node) {
  return node->childCount() == 0 ||
         !folders::KeyOf(node->child(0)).startsWith(folders::kPlaceholderPrefix);
}

void emptyViewer(folders::MainFolders& f) {
  if (f.hooks.loadPicture) f.hooks.loadPicture(0);
}

}  // namespace

std::int32_t OpenVirtualPath(folders::MainFolders& f, const QString& sVirtualPath, bool bReload,
                             QTreeWidgetItem** tnLastAffected, const folders::PathPump& pump) {
  dao::Database* db = f.hooks.database ? f.hooks.database() : nullptr;
  if (db == nullptr) throw std::runtime_error("No database is open.");
  if (tnLastAffected) *tnLastAffected = nullptr;
  rootNode(f);
  emptyViewer(f);

  const QPointer<folders::MainFolders> alive(&f);
  const folders::OpenedPath opened = folders::OpenVirtualPathRows(*db, sVirtualPath, pump);
  // The walk processes events: the window may have gone meanwhile.
  if (!alive) throw std::runtime_error("The folder tree was closed while the path was opened.");

  // The deepest folder that existed and whose node has its children; only
  // keys are kept, as the pump may have rebuilt the tree.
  std::int32_t lastAffected = 0;
  for (const std::int32_t id : opened.found) {
    const QTreeWidgetItem* node = folders::GetNode(f.tvFolders, id);
    if (node && childrenLoaded(node)) lastAffected = id;
  }

  if (bReload) {
    emptyViewer(f);
    f.FoldersLoad(opened.id, 0, true, false);
    if (QTreeWidgetItem* node = folders::GetNode(f.tvFolders, opened.id)) {
      f.tvFolders->setCurrentItem(node);
      // An expansion by code loads nothing: the folder was just opened.
      f.m_bMayExpand = false;
      node->setExpanded(true);
    }
  }

  if (tnLastAffected) {
    QTreeWidgetItem* node = folders::GetNode(f.tvFolders, lastAffected);
    *tnLastAffected = node ? node : rootNode(f);
  }
  return opened.id;
}

}  // namespace shell
