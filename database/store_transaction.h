#pragma once
// One level of a transaction on a database, taken back when it leaves its
// scope uncommitted: every write that must be whole, or that looks at what
// it changes inside its own write, goes through these. The stores write
// every document this way: one outer level per document on the main
// database, a nested level per page (so one page can be taken back alone),
// and each picture committed on its sub database before the rows that name
// it. A kill at any moment then leaves each document whole or absent, at
// worst with a picture no row names.

#include <QString>
#include <functional>
#include <utility>

#include "platform/dao/database.h"

namespace database {

enum class StoreStep {
  BeforeCommit,  // an outermost level is about to commit
  AfterCommit,   // it has committed
};

// Called around every outermost commit made through StoreTransaction, with
// the database file's path. For the crash tests, which stop or kill a store
// between its steps; empty by default.
using StoreStepHook = std::function<void(StoreStep step, const QString& path)>;
void SetStoreStepHook(StoreStepHook hook);

class StoreTransaction {
 public:
  // Begins a level on db (nested in a level already open on it). Throws
  // dao::DaoError.
  explicit StoreTransaction(dao::Database db);
  ~StoreTransaction();
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;

  // Makes the level's writes part of the level around it, or the file's
  // when it is the outermost. A failing commit takes the level back and
  // throws dao::DaoError.
  void commit();
  // Takes the level's writes back; errors are passed over (a closed
  // database has rolled back already).
  void rollback() noexcept;
  bool active() const { return active_; }

 private:
  dao::Database db_;
  QString path_;
  bool active_ = false;
  bool outermost_ = false;
};

// Runs body in one level on db: committed when body returns, taken back
// when it throws (the exception goes on).
template <typename F>
void InTransaction(dao::Database db, F&& body) {
  StoreTransaction level(std::move(db));
  body();
  level.commit();
}

}  // namespace database
