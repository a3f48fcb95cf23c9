#include "shell/tree_drag.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include "folders/list_view.h"
#include <exception>

#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/log_writer.h"
#include "foundations/window_task.h"

namespace shell {

namespace {

bool isDescendant(QTreeWidget* tv, const QString& node, const QString& of) {
  return folders::MainFolders::NodeIsDescendant(folders::KeysOf(tv).find(of),
                                                folders::KeysOf(tv).find(node));
}

}  // namespace

TreeDrag::TreeDrag(TreeDragHooks hooks, QObject* parent) : QObject(parent), h_(std::move(hooks)) {
  if (h_.tvFolders) {
    h_.tvFolders->viewport()->setAcceptDrops(true);
    h_.tvFolders->viewport()->installEventFilter(this);
  }
  for (folders::ListView* list : h_.lists) list->viewport()->installEventFilter(this);
}

TreeDrag::~TreeDrag() = default;

bool TreeDrag::gateClosed() const { return h_.gateClosed && h_.gateClosed(); }

Qt::DropAction TreeDrag::over(QEvent* event, int state) {
  QTreeWidget* tv = h_.tvFolders;
  folders::DragOverInput in;
  in.gateClosed = gateClosed();
  in.listId = kListId;
  in.treeId = kTreeId;
  in.state = state;
  Qt::DropAction proposed = Qt::IgnoreAction;
  if (state != folders::kDragLeave) {
    auto* move = static_cast<QDropEvent*>(event);
    in.dragText = move->mimeData() ? move->mimeData()->text() : QString();
    in.nodeAtPointer = folders::KeyOf(tv->itemAt(move->position().toPoint()));
    proposed = move->proposedAction();
  } else {
    in.dragText = folders::MakeDragText(state_.m_bTreeDragging ? kTreeId : kListId);
  }
  in.isDescendant = [tv](const QString& node, const QString& of) {
    return isDescendant(tv, node, of);
  };
  in.parentOf = [tv](const QString& node) {
    QTreeWidgetItem* item = folders::KeysOf(tv).find(node);
    return item && item->parent() ? folders::KeyOf(item->parent()) : QString();
  };
  return folders::TreeDragOver(state_, in, proposed);
}

bool TreeDrag::dragFrom(QAbstractItemView* view, bool fromTree) {
  if (fromTree) {
    state_.nodePressed = h_.nodePressed ? h_.nodePressed() : QString();
    if (state_.nodePressed.isEmpty()) return false;
    state_.m_bTreeDragging = true;
  } else if (!view->selectionModel() || !view->selectionModel()->hasSelection()) {
    return false;
  }
  dragging_ = true;
  dropped_ = false;
  auto* data = new QMimeData;
  data->setText(folders::MakeDragText(fromTree ? kTreeId : kListId));
  // On the heap: Qt deletes the drag itself (deferred) once it is over. One
  // on the stack is freed a second time by the first pump of the handlers
  // that the end of the drag runs.
  auto* drag = new QDrag(view);
  drag->setMimeData(data);
  QPointer<TreeDrag> self(this);
  drag->exec(Qt::MoveAction);
  // The drag's loop pumps events: the window may have gone meanwhile.
  if (!self) return true;
  dragging_ = false;
  // A drop on the tree ends the drag itself, once the drag's loop is over.
  if (dropped_) return true;
  // A drag given up (Escape, or a drop elsewhere) moves nothing.
  state_.dropHighlight.clear();
  state_.m_bDropAllowed = false;
  complete(fromTree);
  return true;
}

void TreeDrag::complete(bool fromTree) {
  // The drop's question, move and opening are one action that moves.
  const User::WindowTask task(true);
  const folders::DropHooks drop = h_.dropHooks ? h_.dropHooks() : folders::DropHooks{};
  // The end runs handlers that pump events, under which this object may go:
  // it works on its own copy of the drag, and the drag is over here already.
  folders::TreeDragState ending = state_;
  state_.m_bTreeDragging = false;
  state_.m_bDropAllowed = false;
  state_.dropHighlight.clear();
  if (fromTree)
    folders::TreeDragComplete(ending, drop);
  else
    folders::ListDragComplete(ending, drop);
}

bool TreeDrag::eventFilter(QObject* watched, QEvent* event) {
  try {
    QTreeWidget* tv = h_.tvFolders;
    const bool onTree = tv && watched == tv->viewport();
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
        if (onTree) {
          auto* move = static_cast<QDragMoveEvent*>(event);
          const Qt::DropAction action = over(
              event, event->type() == QEvent::DragEnter ? folders::kDragEnter : folders::kDragOver);
          if (event->type() == QEvent::DragEnter && !gateClosed()) {
            // Enter is accepted so that the moves that follow arrive.
            move->acceptProposedAction();
          } else if (action == Qt::IgnoreAction) {
            move->ignore();
          } else {
            move->setDropAction(action);
            move->accept();
          }
          return true;
        }
        break;
      case QEvent::DragLeave:
        if (onTree) {
          over(event, folders::kDragLeave);
          return true;
        }
        break;
      case QEvent::Drop:
        if (onTree) {
          auto* drop = static_cast<QDropEvent*>(event);
          const Qt::DropAction action = over(event, folders::kDragOver);
          if (action == Qt::IgnoreAction) {
            drop->ignore();
            return true;
          }
          drop->setDropAction(Qt::MoveAction);
          drop->accept();
          dropped_ = true;
          // The question and the move come after the drag's loop has ended.
          const bool fromTree = state_.m_bTreeDragging;
          QTimer::singleShot(0, this, [this, fromTree] {
            try {
              complete(fromTree);
            } catch (const std::exception& e) {
              User::WriteLog(QStringLiteral("Drop: ") + QString::fromLocal8Bit(e.what()), true,
                             LOG_ERROR);
            }
          });
          return true;
        }
        break;
      case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
          pressedAt_ = press->position().toPoint();
          pressedIn_ = onTree ? static_cast<QAbstractItemView*>(tv)
                              : qobject_cast<folders::ListView*>(watched->parent());
        }
        break;
      }
      case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if (dragging_ || !(move->buttons() & Qt::LeftButton) || pressedIn_.isNull()) break;
        if ((move->position().toPoint() - pressedAt_).manhattanLength() <
            QApplication::startDragDistance())
          break;
        QAbstractItemView* view = pressedIn_;
        pressedIn_ = nullptr;
        if (gateClosed()) break;
        if (!onTree && (!h_.activeList || view != h_.activeList())) break;
        if (dragFrom(view, onTree)) return true;
        break;
      }
      default:
        break;
    }
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("Drag: ") + QString::fromLocal8Bit(e.what()), true, LOG_ERROR);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace shell
