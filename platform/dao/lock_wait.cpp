#include "platform/dao/lock_wait.h"

#include <sqlite3.h>

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/dao/connection.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"

namespace dao {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_mutex;
bool g_boundsRead = false;
LockWaitBounds g_bounds;
LockWaitHook g_hook;
std::atomic<LockWaitStop> g_stop{nullptr};

thread_local LockWaitBudget* t_budget = nullptr;
thread_local int t_inHook = 0;
thread_local LockWaitForWrite* t_forWrite = nullptr;
// Budgets and scopes are numbered as they open: on one thread they nest, so
// a higher number alive beside a lower one was opened inside it.
thread_local unsigned long long t_opened = 0;

constexpr const char* kWriteWaitVariable = "SORTAVO_WRITE_WAIT_MS";

// How long one step of a wait sleeps: short at first, since most locks are
// another's commit of a few milliseconds, then the hook's pace.
int stepMs(int count) {
  static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50};
  return kSteps[std::min<int>(count, int(std::size(kSteps)) - 1)];
}

LockWaitHook currentHook() {
  std::lock_guard lock(g_mutex);
  return g_hook;
}

bool stopRequested() {
  const LockWaitStop stop = g_stop.load();
  return stop != nullptr && stop();
}

}  // namespace

struct LockWaitAccess {
  // Whether a scope of this thread makes waits for `path` a write's.
  static bool forWrite(const QString& path) {
    for (LockWaitForWrite* s = t_forWrite; s; s = s->outer_)
      if (!s->path_.isEmpty() && s->path_ == path) return true;
    return false;
  }
  static bool givesAllowance() {
    for (LockWaitForWrite* s = t_forWrite; s; s = s->outer_)
      if (s->leftMs_ >= 0) return true;
    return false;
  }
  // Where the allowances that bound this thread's waits begin: at the
  // innermost budget apart, or all of them.
  static unsigned long long apartFrom() {
    for (LockWaitBudget* b = t_budget; b; b = b->outer_)
      if (b->nesting_ == LockWaitNesting::Apart) return b->order_;
    return 0;
  }
  // Calls f(leftMs, spent or nullptr, order) for every allowance that
  // bounds this thread's waits now: none opened before the innermost budget
  // apart.
  template <typename F>
  static void eachAllowance(F&& f) {
    const unsigned long long from = apartFrom();
    for (LockWaitBudget* b = t_budget; b; b = b->outer_)
      if (b->order_ >= from) f(b->leftMs_, &b->spent_, b->order_);
    for (LockWaitForWrite* s = t_forWrite; s; s = s->outer_)
      if (s->leftMs_ >= 0 && s->order_ >= from) f(s->leftMs_, nullptr, s->order_);
  }
  // The smallest allowance left; -1 for none.
  static int left() {
    int left = -1;
    eachAllowance([&](int leftMs, bool*, unsigned long long) {
      left = left < 0 ? leftMs : std::min(left, leftMs);
    });
    return left;
  }
  static void draw(int ms) {
    eachAllowance(
        [ms](int& leftMs, bool*, unsigned long long) { leftMs = std::max(0, leftMs - ms); });
  }
  // A wait ran out for the smallest allowance: that one and every one
  // opened inside it are spent; those around it keep what they have.
  static void ranOutOfAllowance() {
    const int smallest = left();
    unsigned long long first = std::numeric_limits<unsigned long long>::max();
    eachAllowance([&](int leftMs, bool*, unsigned long long order) {
      if (leftMs == smallest) first = std::min(first, order);
    });
    eachAllowance([first](int& leftMs, bool* spent, unsigned long long order) {
      if (order < first) return;
      leftMs = 0;
      if (spent) *spent = true;
    });
  }
  // A wait ran out its own bound: every budget's task is over; a write
  // scope's allowance keeps what is left for the task's other files.
  static void ranOutOfBound() {
    eachAllowance([](int& leftMs, bool* spent, unsigned long long) {
      if (!spent) return;
      leftMs = 0;
      *spent = true;
    });
  }
  // A wait that had begun ran out: the tasks it belongs to are over,
  // whichever allowance or bound ended it.
  static void ranOutOfTask() {
    const unsigned long long from = apartFrom();
    for (LockWaitBudget* b = t_budget; b; b = b->outer_) {
      if (b->order_ < from || b->nesting_ != LockWaitNesting::Task) continue;
      b->leftMs_ = 0;
      b->spent_ = true;
    }
  }
  // The program is ending: nothing of this thread waits any more.
  static void stopAll() {
    for (LockWaitBudget* b = t_budget; b; b = b->outer_) {
      b->leftMs_ = 0;
      b->spent_ = true;
    }
    for (LockWaitForWrite* s = t_forWrite; s; s = s->outer_)
      if (s->leftMs_ >= 0) s->leftMs_ = 0;
  }
};

LockWaitBounds lockWaitBounds() {
  std::lock_guard lock(g_mutex);
  if (!g_boundsRead) {
    g_boundsRead = true;
    const WriteWaitVariable variable = writeWaitVariable();
    if (variable.usable) g_bounds.writeMs = variable.ms;
  }
  return g_bounds;
}

void setLockWaitBounds(const LockWaitBounds& bounds) {
  std::lock_guard lock(g_mutex);
  g_boundsRead = true;
  g_bounds = bounds;
}

WriteWaitVariable writeWaitVariable() {
  WriteWaitVariable v;
  v.set = qEnvironmentVariableIsSet(kWriteWaitVariable);
  if (!v.set) return v;
  const QByteArray raw = qgetenv(kWriteWaitVariable);
  v.text = QString::fromLocal8Bit(raw);
  // Decimal digits only: no sign, no spaces, no "0x" or leading-zero octal
  // as a C conversion would read them.
  const char* first = raw.constData();
  const char* last = first + raw.size();
  const bool digits =
      !raw.isEmpty() && std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; });
  int ms = 0;
  if (digits) {
    const auto [end, ec] = std::from_chars(first, last, ms);
    v.usable = ec == std::errc() && end == last;
  }
  if (v.usable) v.ms = ms;
  return v;
}

void setLockWaitStop(LockWaitStop stop) { g_stop.store(stop); }

bool lockWaitStopRequested() { return stopRequested(); }

LockWaitForWrite::LockWaitForWrite(const Database& db) : order_(++t_opened), outer_(t_forWrite) {
  try {
    if (db.isOpen()) path_ = db.name();
  } catch (const DaoError&) {
    // Not open for use: the scope changes nothing.
  }
  if (!path_.isEmpty() && !LockWaitAccess::givesAllowance()) leftMs_ = lockWaitBounds().writeMs;
  t_forWrite = this;
}

LockWaitForWrite::~LockWaitForWrite() { t_forWrite = outer_; }

void setLockWaitHook(LockWaitHook hook) {
  std::lock_guard lock(g_mutex);
  g_hook = std::move(hook);
}

LockWaitHook lockWaitHook() { return currentHook(); }

bool lockWaitActive() { return t_inHook > 0; }

LockWaitBudget::LockWaitBudget(int ms, LockWaitNesting nesting)
    : leftMs_(std::max(0, ms)), nesting_(nesting), order_(++t_opened), outer_(t_budget) {
  t_budget = this;
}

LockWaitBudget::~LockWaitBudget() { t_budget = outer_; }

namespace {
std::optional<LockWaitForWrite> writeScope(const Database* writes) {
  if (writes == nullptr) return std::nullopt;
  return std::optional<LockWaitForWrite>(std::in_place, *writes);
}
int taskAllowance() {
  const LockWaitBounds bounds = lockWaitBounds();
  return std::max(bounds.readMs, bounds.writeMs);
}
}  // namespace

LockWaitTask::LockWaitTask(const Database* writes, LockWaitNesting nesting)
    : asWrite_(writeScope(writes)), budget_(taskAllowance(), nesting) {}

namespace detail {

// SQLite calls this each time a lock it needs is held elsewhere; count is 0
// at the first call of one wait. Nonzero: try again.
int Connection::onBusy(void* self, int count) {
  auto* c = static_cast<Connection*>(self);
  // The program is ending: the statement fails as one whose wait ran out,
  // and so does every later one of the task.
  if (stopRequested()) {
    LockWaitAccess::stopAll();
    return 0;
  }
  // The allowances are drawn in whole milliseconds; what is left of one
  // counts with the next draw.
  const auto drawSince = [c](Clock::time_point now) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - c->lastDraw_);
    LockWaitAccess::draw(int(std::min<long long>(ms.count(), std::numeric_limits<int>::max())));
    c->lastDraw_ += ms;
  };
  const Clock::time_point now = Clock::now();
  if (count == 0) {
    c->waitStart_ = now;
    c->lastDraw_ = now;
  } else {
    // SQLite's own time between two steps of the wait is waited too.
    drawSince(now);
  }
  const LockWaitBounds bounds = lockWaitBounds();
  // A connection that holds a write already waits for readers to let go of
  // the file so it can write it out; one that asks for a write, or a task
  // that is going to write, waits for another's whole write or hold.
  const bool write = LockWaitAccess::forWrite(c->path_) || c->writeWanted_ ||
                     sqlite3_txn_state(c->db_, nullptr) == SQLITE_TXN_WRITE;
  const long long waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - c->waitStart_).count();
  const long long ownLeft = (write ? bounds.writeMs : bounds.readMs) - waited;
  const int allowance = LockWaitAccess::left();
  const bool byAllowance = allowance >= 0 && allowance <= ownLeft;
  const long long remaining = byAllowance ? allowance : ownLeft;
  if (remaining <= 0) {
    // Once one wait of a task ran out, the task's later statements fail at
    // once instead of waiting again.
    if (byAllowance)
      LockWaitAccess::ranOutOfAllowance();
    else
      LockWaitAccess::ranOutOfBound();
    if (count > 0) LockWaitAccess::ranOutOfTask();
    return 0;
  }
  const LockWaitHook hook = currentHook();
  struct InHook {
    Connection* c;
    explicit InHook(Connection* conn) : c(conn) {
      c->inWait_ = true;
      ++t_inHook;
    }
    ~InHook() {
      c->inWait_ = false;
      --t_inHook;
    }
  } inHook(c);
  try {
    if (count == 0 && hook) hook(LockWaitPhase::Started);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::min<long long>(stepMs(count), remaining)));
    if (hook) hook(LockWaitPhase::Waiting);
  } catch (...) {
    // Nothing may unwind through SQLite; the wait goes on.
  }
  drawSince(Clock::now());
  return 1;
}

}  // namespace detail

}  // namespace dao
