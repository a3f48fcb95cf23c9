/*
 * Counts the open levels per database path in one static map. The level that finds the count at
 * zero is the outermost, and it alone calls the hook around its commit. Commit and rollback both
 * lower the count and drop the entry at zero.
 */
#include "database/store_transaction.h"

#include <QHash>

namespace database {

namespace {

StoreStepHook& hook() {
  static StoreStepHook h;
  return h;
}

// Levels open through this class, per database file.
QHash<QString, int>& depths() {
  static QHash<QString, int> d;
  return d;
}

void report(StoreStep step, const QString& path) {
  if (hook()) hook()(step, path);
}

}  // namespace

void SetStoreStepHook(StoreStepHook h) { hook() = std::move(h); }

StoreTransaction::StoreTransaction(dao::Database db) : db_(std::move(db)), path_(db_.name()) {
  // Begun before the count is raised: if this throws, no destructor runs to lower it again.
  db_.beginTrans();
  active_ = true;
  outermost_ = depths()[path_]++ == 0;
}

StoreTransaction::~StoreTransaction() { rollback(); }

void StoreTransaction::commit() {
  if (!active_) return;
  if (outermost_) report(StoreStep::BeforeCommit, path_);
  try {
    db_.commitTrans();
  } catch (...) {
    // active_ is still true here, so rollback() does its full work.
    rollback();
    throw;
  }
  active_ = false;
  if (--depths()[path_] == 0) depths().remove(path_);
  if (outermost_) report(StoreStep::AfterCommit, path_);
}

void StoreTransaction::rollback() noexcept {
  if (!active_) return;
  active_ = false;
  if (--depths()[path_] == 0) depths().remove(path_);
  try {
    db_.rollback();
  } catch (...) {
  }
}

}  // namespace database
