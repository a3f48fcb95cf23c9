#include "foundations/window_task.h"

#include <algorithm>

#include "foundations/database_in_use.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"

namespace User {
namespace {
// The innermost task of the user-interface thread.
WindowTask* g_task = nullptr;
bool g_cutShort = false;
}  // namespace

WindowTask::WindowTask(bool writes, Kind kind)
    : outer_(g_task), outerRoute_(CurrentHeldBoxRoute()), kind_(kind) {
  if (writes) asWrite_.emplace(g_dbMain);
  // An action inside another waits within the outer one's bound.
  if (kind_ == Kind::Attempt || outer_ == nullptr) {
    const dao::LockWaitBounds bounds = dao::lockWaitBounds();
    task_.emplace(std::max(bounds.readMs, bounds.writeMs),
                  kind_ == Kind::Attempt ? dao::LockWaitNesting::Apart
                                         : dao::LockWaitNesting::Task);
  }
  g_task = this;
  SetHeldBoxRoute(this);
}

WindowTask* WindowTask::root() const {
  // An action inside another has no budget of its own: the outer one's.
  WindowTask* t = const_cast<WindowTask*>(this);
  while (!t->task_ && t->outer_ != nullptr) t = t->outer_;
  return t;
}

bool WindowTask::Met() const {
  const WindowTask* t = root();
  return t->told_ || t->noticed_ || t->met_ || (t->task_ && t->task_->spent());
}

void WindowTask::Tell(const QString& notDone, QWidget* over) {
  WindowTask* t = root();
  const QString text = notDone.isEmpty() ? DatabaseInUseText()
                                         : notDone + QLatin1Char(' ') + DatabaseInUseText();
  // A notice without a box (the viewer's) told the hold, not what the
  // action could not do: the action's own sentence still gets its box.
  if (t->told_ || (t->noticed_ && notDone.isEmpty())) {
    WriteLog(QStringLiteral("Not shown again: ") + text, true, LOG_ERROR);
    return;
  }
  t->told_ = true;
  WriteLog(text, true, LOG_ERROR);
  ShowDatabaseInUseBox(notDone, over);
}

void WindowTask::NoteMet() { root()->met_ = true; }

bool WindowTask::Claim() {
  WindowTask* t = root();
  // A step that stopped the action for the hold before leaves the telling
  // to the action's box.
  if (t->told_ || t->noticed_ || t->met_) return false;
  t->noticed_ = true;
  return true;
}

WindowTask::~WindowTask() {
  if (dao::lockWaitStopRequested()) g_cutShort = true;
  const bool untold =
      task_ && kind_ == Kind::Action && !told_ && !noticed_ && (met_ || task_->spent());
  // An attempt that told keeps the action around it from telling again.
  if (kind_ == Kind::Attempt && told_ && outer_ != nullptr) outer_->root()->told_ = true;
  task_.reset();
  asWrite_.reset();
  g_task = outer_;
  SetHeldBoxRoute(outerRoute_);
  if (!untold) return;
  try {
    WriteLog(QStringLiteral("An action stopped for another program's hold: ") +
                 DatabaseInUseText(),
             true, LOG_ERROR);
    ShowDatabaseInUseBox(QString());
  } catch (...) {
    // The box is a courtesy; the action has ended either way.
  }
}

bool WindowTaskRunning() { return g_task != nullptr; }

bool WindowTaskCutShort() { return g_cutShort; }

}  // namespace User
