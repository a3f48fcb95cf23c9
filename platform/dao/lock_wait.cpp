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
  // The smallest allowance left of the budgets of this thread; -1 for none.
  static int left() {
    int left = -1;
    for (LockWaitBudget* b = t_budget; b; b = b->outer_) {
      left = left < 0 ? b->leftMs_ : std::min(left, b->leftMs_);
    }
    return left;
  }
  // Whether a scope of this thread makes waits for `path` a write's.
  static bool forWrite(const QString& path) {
    for (LockWaitForWrite* s = t_forWrite; s; s = s->outer_)
      if (!s->path_.isEmpty() && s->path_ == path) return true;
    return false;
  }
  static void draw(int ms, bool ranOut) {
    for (LockWaitBudget* b = t_budget; b; b = b->outer_) {
      b->leftMs_ = std::max(0, b->leftMs_ - ms);
      if (ranOut) b->spent_ = true;
    }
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

LockWaitForWrite::LockWaitForWrite(const Database& db) : outer_(t_forWrite) {
  try {
    if (db.isOpen()) path_ = db.name();
  } catch (const DaoError&) {
    // Not open for use: the scope changes nothing.
  }
  t_forWrite = this;
}

LockWaitForWrite::~LockWaitForWrite() { t_forWrite = outer_; }

void setLockWaitHook(LockWaitHook hook) {
  std::lock_guard lock(g_mutex);
  g_hook = std::move(hook);
}

bool lockWaitActive() { return t_inHook > 0; }

LockWaitBudget::LockWaitBudget(int ms) : leftMs_(std::max(0, ms)), outer_(t_budget) {
  t_budget = this;
}

LockWaitBudget::~LockWaitBudget() { t_budget = outer_; }

namespace detail {

// SQLite calls this each time a lock it needs is held elsewhere; count is 0
// at the first call of one wait. Nonzero: try again.
int Connection::onBusy(void* self, int count) {
  auto* c = static_cast<Connection*>(self);
  // The program is ending: the statement fails as one whose wait ran out,
  // and so does every later one of the task.
  if (stopRequested()) {
    LockWaitAccess::draw(std::numeric_limits<int>::max(), true);
    return 0;
  }
  const Clock::time_point now = Clock::now();
  if (count == 0) c->waitStart_ = now;
  const LockWaitBounds bounds = lockWaitBounds();
  // A connection that holds a write already waits for readers to let go of
  // the file so it can write it out; one that asks for a write, or a task
  // that is going to write, waits for another's whole write or hold.
  const bool write = LockWaitAccess::forWrite(c->path_) || c->writeWanted_ ||
                     sqlite3_txn_state(c->db_, nullptr) == SQLITE_TXN_WRITE;
  int bound = write ? bounds.writeMs : bounds.readMs;
  const int budget = LockWaitAccess::left();
  const auto waited =
      int(std::chrono::duration_cast<std::chrono::milliseconds>(now - c->waitStart_).count());
  if (budget >= 0) bound = std::min(bound, waited + budget);
  if (waited >= bound) {
    // Once one wait of a task ran out, the task's later statements fail at
    // once instead of waiting again.
    LockWaitAccess::draw(std::numeric_limits<int>::max(), true);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(stepMs(count), bound - waited)));
    if (hook) hook(LockWaitPhase::Waiting);
  } catch (...) {
    // Nothing may unwind through SQLite; the wait goes on.
  }
  LockWaitAccess::draw(
      int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - now).count()), false);
  return 1;
}

}  // namespace detail

}  // namespace dao
