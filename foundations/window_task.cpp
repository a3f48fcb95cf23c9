/*
 * Keeps the running tasks as a chain that starts at g_task and leads outward through outer_. The
 * constructor pushes and the destructor pops, so tasks must end in the reverse order of their
 * creation, as scoped locals do. An action inside another has no waits or route of its own and
 * uses the route that root() finds further out.
 */
#include "foundations/window_task.h"

#include "foundations/program_state/database_globals.h"

namespace User {
namespace {
// The innermost task of the user-interface thread.
WindowTask* g_task = nullptr;
// Once set, it stays set for the rest of the run.
bool g_cutShort = false;
}  // namespace

WindowTask::WindowTask(bool writes, Kind kind)
    : outer_(g_task), outerRoute_(CurrentHeldBoxRoute()), kind_(kind) {
  const dao::Database* written = writes ? &g_dbMain : nullptr;
  if (kind_ == Kind::Attempt || outer_ == nullptr) {
    waits_.emplace(written, kind_ == Kind::Attempt ? dao::LockWaitNesting::Apart
                                                   : dao::LockWaitNesting::Task);
    route_.emplace(*waits_);
  } else if (written != nullptr) {
    // Within the outer one's bound.
    asWrite_.emplace(*written);
  }
  g_task = this;
  SetHeldBoxRoute(&*root()->route_);
}

WindowTask* WindowTask::root() {
  WindowTask* t = this;
  while (!t->route_ && t->outer_ != nullptr) t = t->outer_;
  return t;
}

WindowTask::~WindowTask() {
  if (dao::lockWaitStopRequested()) g_cutShort = true;
  // Asked now because route_ is gone by the time the answer is used.
  const bool untold = route_ && kind_ == Kind::Action && route_->Untold();
  // An attempt that told keeps the action around it from telling again.
  if (kind_ == Kind::Attempt && route_->Told() && outer_ != nullptr)
    outer_->root()->route_->NoteTold();
  asWrite_.reset();
  // route_ was built on *waits_, so it goes first.
  route_.reset();
  waits_.reset();
  g_task = outer_;
  SetHeldBoxRoute(outerRoute_);
  // Comes last, when the outer task and route are back in place, so the box cannot reach the route
  // just destroyed.
  if (untold) TellActionStopped();
}

bool WindowTaskRunning() { return g_task != nullptr; }

bool WindowTaskCutShort() { return g_cutShort; }

}  // namespace User
