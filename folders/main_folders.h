#pragma once
// The main window's folder tree and document lists: the tree `tvFolders`, the
// documents of the current folder `lvFolders`, the search results
// `lvSearchResults`, and `lvActiveRef`, the list on show. The main window
// makes one MainFolders on its client area and places the widgets; this part
// owns their state and the handlers of their clicks.
//
// The click handlers hold the input locks (g_bInputLock) for their whole run,
// so a click that arrives while an earlier one is still being handled (the
// handler pumps events while it opens a document or a folder) is dropped.

#include <QObject>
#include <QPointer>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace folders {

class MainFolders : public QObject {
  Q_OBJECT
 public:
  // Makes the tree and the two lists as children of `client`.
  explicit MainFolders(QWidget* client);

  QTreeWidget* tvFolders = nullptr;
  QTreeWidget* lvFolders = nullptr;
  QTreeWidget* lvSearchResults = nullptr;
  // The list on show: lvFolders or lvSearchResults.
  QTreeWidget* lvActiveRef = nullptr;

  // The list shows documents gathered from several folders.
  bool m_bMixedContent = false;
  // A tree expansion was asked for by the user.
  bool m_bMayExpand = false;

  // A click on an item of the list on show; list lock held throughout.
  void lvActiveRef_ItemClick(QTreeWidgetItem* item);
  // A click on a tree node; tree lock held throughout, released at every exit.
  void tvFolders_NodeClick(QTreeWidgetItem* node);

 signals:
  // Emitted inside the handlers, with the lock held: the opening of the
  // clicked item or node.
  void ItemOpening(QTreeWidgetItem* item);
  void NodeOpening(QTreeWidgetItem* node);
};

}  // namespace folders
