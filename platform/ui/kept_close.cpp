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
  enum class Until {
    WaitOver,  // the lock wait is over (and the work, if it still goes on)
    Idle,      // the work has ended and the program's loop is back
  };

  KeptClose(QWidget& window, std::function<void()> close, std::function<bool()> working,
            Until until)
      : QObject(&window),
        window_(&window),
        close_(std::move(close)),
        working_(std::move(working)),
        until_(until) {
    window.setProperty(kKept, true);
    // The loop's look for more events: whatever ran has returned to it.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
      connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &KeptClose::loopTurn);
    // Timers do not fire inside a wait's pumping: a timer stands for the
    // wait being over; for the work's end, only where no event loop runs
    // at all does one stand for the program's own turn.
    connect(&look_, &QTimer::timeout, this, [this] {
      if (until_ == Until::WaitOver || QThread::currentThread()->loopLevel() == 0) attempt();
    });
    look_.start(until_ == Until::WaitOver ? 1 : 100);
  }

 private:
  bool working() const { return working_ && working_(); }

  bool free() const {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != window_) return false;
    return !dao::lockWaitActive() && (until_ == Until::WaitOver || !working());
  }

  void loopTurn() {
    // A dialog's, a box's or a worker's wait has a loop of its own, inside
    // the work: only the outermost loop's turn is the program's.
    if (until_ != Until::Idle || posted_ || QThread::currentThread()->loopLevel() != 1 || !free())
      return;
    posted_ = true;
    // As the loop's next event, not from inside its look for one.
    QTimer::singleShot(0, this, [this] {
      posted_ = false;
      attempt();
    });
  }

  void attempt() {
    if (done_ || !window_) return;
    if (until_ == Until::WaitOver) look_.setInterval(100);
    if (!free()) return;
    // The work that waited ends first, as for any close kept during work.
    if (until_ == Until::WaitOver && working()) {
      until_ = Until::Idle;
      return;
    }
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
  Until until_;
  QTimer look_;
  bool posted_ = false;
  bool done_ = false;
};

void keep(QWidget& window, std::function<void()> close, std::function<bool()> working,
          KeptClose::Until until) {
  if (CloseKept(window)) return;
  // Owned by the window, as its child.
  new KeptClose(window, std::move(close), std::move(working), until);
}

}  // namespace

void CloseOnceIdle(QWidget& window, std::function<void()> close, std::function<bool()> working) {
  keep(window, std::move(close), std::move(working), KeptClose::Until::Idle);
}

void CloseOnceWaitIsOver(QWidget& window, std::function<void()> close,
                         std::function<bool()> busy) {
  keep(window, std::move(close), std::move(busy), KeptClose::Until::WaitOver);
}

bool CloseKept(const QWidget& window) { return window.property(kKept).toBool(); }

}  // namespace ui
