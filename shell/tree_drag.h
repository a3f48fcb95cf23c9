#pragma once
// Dragging onto the folder tree: the selection of a list, or a folder of the
// tree itself, dragged with the left button and dropped on a folder node is
// moved under that folder after the user agrees. A drag starts once the
// pointer has moved the system's drag distance from the press.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

#include "folders/tree_drop.h"

class QAbstractItemView;
class QTreeWidget;
namespace folders {
class ListRow;
class ListView;
}  // namespace folders

namespace shell {

struct TreeDragHooks {
  QTreeWidget* tvFolders = nullptr;
  QList<folders::ListView*> lists;                 // lvFolders, lvSearchResults
  std::function<folders::ListView*()> activeList;  // lvActiveRef
  // Command mode, the reader, or a read-only database: no drag.
  std::function<bool()> gateClosed;
  std::function<QString()> nodePressed;  // the tree's m_nodePressed
  // What a drop does; gateClosed is read again at each end.
  std::function<folders::DropHooks()> dropHooks;
};

class TreeDrag : public QObject {
 public:
  explicit TreeDrag(TreeDragHooks hooks, QObject* parent = nullptr);
  ~TreeDrag() override;

  // The ids in the drag text of the two kinds of drag.
  static constexpr std::int64_t kListId = 1;
  static constexpr std::int64_t kTreeId = 2;

  const folders::TreeDragState& State() const { return state_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool dragFrom(QAbstractItemView* view, bool fromTree);
  // The end of a drag: the question and the move, or the pressed folder
  // opened.
  void complete(bool fromTree);
  Qt::DropAction over(QEvent* event, int state);
  bool gateClosed() const;

  TreeDragHooks h_;
  folders::TreeDragState state_;
  QPoint pressedAt_;
  QPointer<QAbstractItemView> pressedIn_;
  bool dragging_ = false;
  bool dropped_ = false;
};

}  // namespace shell
