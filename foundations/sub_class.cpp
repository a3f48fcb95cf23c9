/*
 * Puts QObject event filters on windows: one kind keeps a minimum size up to date, the other
 * swallows input while its element of g_bInputLock is set. A filter is a child of the window it
 * watches, and that child is the sole record that the window is subclassed: installs look for it
 * and do nothing when it is there, removals delete it, and QObject's destructor unhooks it. The
 * lock is read at each event, so setting or clearing it needs no new install.
 */
#include "foundations/sub_class.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>

std::array<bool, 2> g_bInputLock{false, false};

namespace SubClass {
namespace {

constexpr char kFilterName[] = "SubClass";

class Filter : public QObject {
 public:
  explicit Filter(QWidget* owner) : QObject(owner) {
    setObjectName(QString::fromLatin1(kFilterName));
  }
};

// Keeps a window's minimum at what its source says, at every size change.
class MinimumSizeFilter : public Filter {
 public:
  MinimumSizeFilter(QWidget* window, const MinimumSizeSource* source)
      : Filter(window), window_(window), source_(source) {
    apply();
  }
  void apply() {
    if (!window_ || !source_) return;
    // The source speaks of the outer size; the frame is the window manager's.
    const QSize frame = window_->frameGeometry().size() - window_->size();
    // The frame is taken off the outer minimum: 300 x 200 with a frame of 8 x 30 leaves 292 x 170.
    // The floor of 0 is there because Qt refuses negative minimum sizes.
    const QSize minimum(std::max(source_->GetMinWidth() - frame.width(), 0),
                        std::max(source_->GetMinHeight() - frame.height(), 0));
    // Raising the minimum can resize the window, which sends another Resize event back here; the
    // comparison ends that round.
    if (window_->minimumSize() != minimum) window_->setMinimumSize(minimum);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    try {
      // Show counts too, since the frame may have no size until the window is on screen.
      if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        apply();
    } catch (...) {
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
  const MinimumSizeSource* source_;
};

bool leftOrRight(const QEvent* event) {
  const auto button = static_cast<const QMouseEvent*>(event)->button();
  return button == Qt::LeftButton || button == Qt::RightButton;
}

// Swallows input while its lock is set; watches the view and its viewport.
class LockFilter : public Filter {
 public:
  LockFilter(QAbstractItemView* view, int lock, bool releasesToo)
      : Filter(view), lock_(lock), releasesToo_(releasesToo) {
    // Deleting the filter takes it off the view and the viewport.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!g_bInputLock[lock_]) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
        return true;
      case QEvent::KeyRelease:
        // With a press made before the lock and released under it, the list still gets its click,
        // the tree does not.
        return releasesToo_;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:  // Qt's form of a second press
        return leftOrRight(event);
      case QEvent::MouseButtonRelease:
        return releasesToo_ && leftOrRight(event);
      default:
        return false;
    }
  }

 private:
  int lock_;
  bool releasesToo_;
};

void removeFilter(QWidget* window) {
  if (!window) return;
  for (QObject* child : window->children()) {
    if (auto* f = dynamic_cast<Filter*>(child)) {
      // Deleting changes the children list being walked, so the loop must end here; one is enough,
      // as installs refuse a second.
      delete f;
      return;
    }
  }
}

void installMinimum(QWidget* window, const MinimumSizeSource* source) {
  if (!window || IsSubclassed(window)) return;
  window->installEventFilter(new MinimumSizeFilter(window, source));
}

}  // namespace

bool IsSubclassed(const QWidget* window) {
  if (!window) return false;
  for (const QObject* child : window->children())
    if (dynamic_cast<const Filter*>(child)) return true;
  return false;
}

void SubclassMain(QWidget* mainWindow, const MinimumSizeSource* source) {
  installMinimum(mainWindow, source);
}
void UnsubclassMain(QWidget* mainWindow) { removeFilter(mainWindow); }
void SubclassDestination(QWidget* dialog, const MinimumSizeSource* source) {
  installMinimum(dialog, source);
}
void UnsubclassDestination(QWidget* dialog) { removeFilter(dialog); }

void SubclassList(QAbstractItemView* list) {
  if (list && !IsSubclassed(list)) new LockFilter(list, 0, false);
}
void UnsubclassList(QAbstractItemView* list) { removeFilter(list); }

void SubclassTree(QAbstractItemView* tree) {
  if (tree && !IsSubclassed(tree)) new LockFilter(tree, 1, true);
}
void UnsubclassTree(QAbstractItemView* tree) { removeFilter(tree); }

}  // namespace SubClass
