#pragma once
// Waiting for another program's lock on a database file.
//
// Several programs may share one archive. A statement that meets another
// connection's lock (another program's write, or a file it holds with an
// exclusive transaction) waits for it and tries again; only when the lock
// outlasts the wait does the statement fail with 3218. A read waits for
// another's commit, which is short; a write waits for another's whole write,
// which may be a long import, so writes wait much longer. A task that is
// going to write (LockWaitForWrite) waits a write's bound in all its waits
// for the database it writes, its first reads included: another program's
// exclusive hold (a compaction, a check) makes reads wait as well as writes.
// All the waits of such a task together draw on one write's bound: a command
// that meets the hold in several statements gives up once, when the bound
// is spent, not once per statement.
//
// A program with windows installs a hook that keeps them painting and shows
// the busy pointer while a statement waits on its user-interface thread.

#include <QString>
#include <functional>
#include <optional>

namespace dao {

struct LockWaitBounds {
  int readMs = 4000;     // a read, and an open
  int writeMs = 120000;  // a write: beginTrans, a changing statement, a commit
};

// The bounds of every connection of the process. The environment variable
// SORTAVO_WRITE_WAIT_MS, when it holds a usable number (writeWaitVariable),
// replaces the write bound at the first use (so that tests can run programs
// that give up sooner).
LockWaitBounds lockWaitBounds();
void setLockWaitBounds(const LockWaitBounds& bounds);

// What the environment's SORTAVO_WRITE_WAIT_MS holds: usable is a whole
// number of milliseconds, written in decimal digits, from 0 to the largest
// int. Anything else leaves the write bound as it is; the program says so
// in its log (the layer has no log of its own).
struct WriteWaitVariable {
  bool set = false;  // the variable is in the environment, empty or not
  bool usable = false;
  QString text;  // as given
  int ms = 0;    // when usable
};
WriteWaitVariable writeWaitVariable();

// Called on the waiting thread when a wait begins (Started) and about every
// 50 ms while it lasts (Waiting). It must not use the database: a statement
// of the waiting connection fails with 3218 while the hook runs. Installed
// once by the program; empty by default (a plain sleep).
enum class LockWaitPhase { Started, Waiting };
using LockWaitHook = std::function<void(LockWaitPhase)>;
void setLockWaitHook(LockWaitHook hook);
// The hook installed now (empty for none): a test wraps it to count the
// waits of the work it drives.
LockWaitHook lockWaitHook();

// Whether this thread is inside a wait's hook: whatever the hook's event
// pumping runs must not start work on an archive then (a command of the
// channel, the program's end).
bool lockWaitActive();

// Asked at every step of a wait, on the waiting thread: true ends the wait
// at once as one that ran out, and every later wait too (the program has
// been asked to end and must not hang on another program's lock). Must be
// safe on any thread. Installed once by the program; none by default.
using LockWaitStop = bool (*)();
void setLockWaitStop(LockWaitStop stop);
// Whether the installed stop asks the waits to end now.
bool lockWaitStopRequested();

class Database;

// While one lives, every wait of its thread for the file of `db` (the
// main database: the other files keep their own waits) is a write's,
// whatever lock it meets and whether the statement reads or writes: a
// command or a dialog's OK that is going to write waits for another program
// as long as its write would. The outermost scope also gives the task one
// allowance of a write's bound, drawn on by every wait of its thread while
// it lives, for any file: once the waits together have spent it, a lock
// fails the next statement at once. Time the task spends working, or a
// dialog spends waiting for the user, is not drawn. A database that is not
// open gives a scope that changes nothing. Scopes nest.
class LockWaitForWrite {
 public:
  explicit LockWaitForWrite(const Database& db);
  ~LockWaitForWrite();
  LockWaitForWrite(const LockWaitForWrite&) = delete;
  LockWaitForWrite& operator=(const LockWaitForWrite&) = delete;

 private:
  friend struct LockWaitAccess;
  QString path_;
  int leftMs_ = -1;  // the task's allowance; -1 in a scope inside another
  unsigned long long order_;
  LockWaitForWrite* outer_;
};

// How a budget stands to the budgets and write scopes around it.
enum class LockWaitNesting {
  Within,  // a part of the task around it: the smallest remainder holds
  Apart,   // a task of its own (taking back what a failed task left): only
           // its own allowance and those inside it hold
  Task,    // the whole of one task (a command of the channel): as Within, and
           // once any wait under it has waited and run out, for whatever
           // allowance or bound, it is spent, so that the task meets another
           // program's hold once; a look that does not wait (a budget of 0)
           // leaves it as it was
};

// While one lives, every wait of its thread draws on one allowance of ms:
// a task of many reads (the pages of one document) waits once in all, and
// once it is spent a lock fails the next statement at once. Budgets nest.
// A wait that runs out for an allowance (a budget's, a write scope's)
// spends that one and those inside it, not those around it: a look that
// must not wait at all leaves its task's allowance as it was. One that
// runs out its own bound spends every budget; a write scope's allowance
// keeps what is left.
class LockWaitBudget {
 public:
  explicit LockWaitBudget(int ms, LockWaitNesting nesting = LockWaitNesting::Within);
  ~LockWaitBudget();
  LockWaitBudget(const LockWaitBudget&) = delete;
  LockWaitBudget& operator=(const LockWaitBudget&) = delete;

  // Whether a wait under it ran out (a statement failed for a lock).
  bool spent() const { return spent_; }

 private:
  friend struct LockWaitAccess;
  int leftMs_;
  bool spent_ = false;
  LockWaitNesting nesting_;
  unsigned long long order_;
  LockWaitBudget* outer_;
};

// The waits of one task a user or a client asked for (a window action, a
// command of the channel), for as long as it lives: one allowance, the
// longer of a read's and a write's bound, for all of them (a budget of
// `nesting`), and, when it is going to write `writes` (not null), a write's
// waits for that database (LockWaitForWrite) from its first read on.
class LockWaitTask {
 public:
  LockWaitTask(const Database* writes, LockWaitNesting nesting);
  LockWaitTask(const LockWaitTask&) = delete;
  LockWaitTask& operator=(const LockWaitTask&) = delete;

  // Whether a wait of the task ran out (another program's hold stopped it).
  bool spent() const { return budget_.spent(); }

 private:
  // The write scope opens first and closes last, around the budget.
  std::optional<LockWaitForWrite> asWrite_;
  LockWaitBudget budget_;
};

}  // namespace dao
