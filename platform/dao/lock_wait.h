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
//
// A program with windows installs a hook that keeps them painting and shows
// the busy pointer while a statement waits on its user-interface thread.

#include <QString>
#include <functional>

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

class Database;

// While one lives, every wait of its thread for the file of `db` (the
// main database: the other files keep their own waits) is a write's,
// whatever lock it meets and whether the statement reads or writes: a
// command or a dialog's OK that is going to write waits for another program
// as long as its write would. A database that is not open gives a scope
// that changes nothing. Scopes nest.
class LockWaitForWrite {
 public:
  explicit LockWaitForWrite(const Database& db);
  ~LockWaitForWrite();
  LockWaitForWrite(const LockWaitForWrite&) = delete;
  LockWaitForWrite& operator=(const LockWaitForWrite&) = delete;

 private:
  friend struct LockWaitAccess;
  QString path_;
  LockWaitForWrite* outer_;
};

// While one lives, every wait of its thread draws on one allowance of ms:
// a task of many reads (the pages of one document) waits once in all, and
// once it is spent a lock fails the next statement at once. Budgets nest;
// the smallest remainder holds.
class LockWaitBudget {
 public:
  explicit LockWaitBudget(int ms);
  ~LockWaitBudget();
  LockWaitBudget(const LockWaitBudget&) = delete;
  LockWaitBudget& operator=(const LockWaitBudget&) = delete;

  // Whether a wait under it ran out (a statement failed for a lock).
  bool spent() const { return spent_; }

 private:
  friend struct LockWaitAccess;
  int leftMs_;
  bool spent_ = false;
  LockWaitBudget* outer_;
};

}  // namespace dao
