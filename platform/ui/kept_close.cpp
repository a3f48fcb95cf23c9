#include "platform/ui/kept_close.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <utility>

#include "platform/dao/lock_wait.h"

namespace ui {

namespace {

// Marks a window whose close is kept.
constexpr const char* kKept = "sortavoCloseKept";

// One kept close, a child of its window: it goes with the window.
class KeptClose final : public QObject {
 public:
  KeptClose(QWidget& window, std::function<void()> close, std::function<bool()> working)
      : QObject(&window), window_(&window), close_(std::move(close)), working_(std::move(working)) {
    window.setProperty(kKept, true);
    // The loop's look for more events: whatever ran has returned to it.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
      connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &KeptClose::loopTurn);
    // Timers fire inside the work's pumping too: only where no event loop
    // runs at all does one stand for the program's own turn.
    connect(&look_, &QTimer::timeout, this, [this] {
      if (QThread::currentThread()->loopLevel() == 0) attempt();
    });
    look_.start(100);
  }

 private:
  bool free() const {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != window_) return false;
    return !dao::lockWaitActive() && !(working_ && working_());
  }

  void loopTurn() {
    // A dialog's, a box's or a worker's wait has a loop of its own, inside
    // the work: only the outermost loop's turn is the program's.
    if (posted_ || QThread::currentThread()->loopLevel() != 1 || !free()) return;
    posted_ = true;
    // As the loop's next event, not from inside its look for one.
    QTimer::singleShot(0, this, [this] {
      posted_ = false;
      attempt();
    });
  }

  void attempt() {
    if (done_ || !window_ || !free()) return;
    done_ = true;
    look_.stop();
    window_->setProperty(kKept, QVariant());
    const std::function<void()> close = std::move(close_);
    deleteLater();
    try {
      close();
    } catch (...) {
      // The window's own close handling reports what fails; nothing may
      // leave the event loop's call.
    }
  }

  QPointer<QWidget> window_;
  std::function<void()> close_;
  std::function<bool()> working_;
  QTimer look_;
  bool posted_ = false;
  bool done_ = false;
};

}  // namespace

void CloseOnceIdle(QWidget& window, std::function<void()> close, std::function<bool()> working) {
  if (CloseKept(window)) return;
  // Owned by the window, as its child.
  new KeptClose(window, std::move(close), std::move(working));
}

bool CloseKept(const QWidget& window) { return window.property(kKept).toBool(); }

}  // namespace ui
