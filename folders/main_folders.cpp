#include "folders/main_folders.h"

#include <QTreeWidget>

#include "foundations/sub_class.h"

namespace folders {
namespace {

// Holds one input lock for a scope, whatever way the scope is left.
class InputLockScope {
 public:
  explicit InputLockScope(int index) : index_(index) { g_bInputLock[index_] = true; }
  ~InputLockScope() { g_bInputLock[index_] = false; }
  InputLockScope(const InputLockScope&) = delete;
  InputLockScope& operator=(const InputLockScope&) = delete;

 private:
  int index_;
};

QTreeWidget* makeList(QWidget* client, const char* name, bool tree) {
  auto* view = new QTreeWidget(client);
  view->setObjectName(QString::fromLatin1(name));
  view->setRootIsDecorated(tree);
  view->setHeaderHidden(tree);
  view->setColumnCount(tree ? 1 : 3);
  return view;
}

}  // namespace

MainFolders::MainFolders(QWidget* client) : QObject(client) {
  tvFolders = makeList(client, "tvFolders", true);
  lvFolders = makeList(client, "lvFolders", false);
  lvSearchResults = makeList(client, "lvSearchResults", false);
  lvSearchResults->hide();
  lvActiveRef = lvFolders;
  for (QTreeWidget* list : {lvFolders, lvSearchResults}) {
    connect(list, &QTreeWidget::itemClicked, this, [this, list](QTreeWidgetItem* item) {
      if (list == lvActiveRef) lvActiveRef_ItemClick(item);
    });
  }
  connect(tvFolders, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* node) { tvFolders_NodeClick(node); });
}

void MainFolders::lvActiveRef_ItemClick(QTreeWidgetItem* item) {
  InputLockScope lock(0);
  if (!item) return;
  emit ItemOpening(item);
}

void MainFolders::tvFolders_NodeClick(QTreeWidgetItem* node) {
  InputLockScope lock(1);
  if (!node) return;
  emit NodeOpening(node);
}

}  // namespace folders
