#include "database/stored_location.h"

#include <optional>

#include "database/store_transaction.h"
#include "database/sub_database.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/lock_wait.h"

namespace archive {

namespace {

QVariant storedPathOf(qint32 id, bool& found) {
  dao::Recordset row = g_dbMain.openRecordset(
      QStringLiteral("SELECT DATABASE FROM DATABASES WHERE ID = ?1"), {QVariant(id)});
  found = !row.eof();
  return found ? row.value(QStringLiteral("DATABASE")) : QVariant();
}

bool names(const QVariant& stored, const QString& path) {
  return !stored.isNull() && stored.toString() == path;
}

// The one path left for a later use of the open sub database, with the main
// database it belongs to.
struct LeftLocation {
  qint32 id = 0;
  QString opened;
  QString main;
};
std::optional<LeftLocation> g_left;

StoredLocation noted(qint32 id, const QString& opened, StoredLocation outcome) {
  if (outcome == StoredLocation::Left)
    g_left = LeftLocation{id, opened, g_sOpenDatabase};
  else if (g_left && g_left->id == id && g_left->opened == opened)
    g_left.reset();
  return outcome;
}

StoredLocation store(qint32 id, const QString& opened) {
  try {
    // No wait at all, not even to read: a wait here would come on top of
    // the caller's own.
    dao::LockWaitBudget noWait(0);
    bool found = false;
    const QVariant stored = storedPathOf(id, found);
    if (!found) return StoredLocation::NoRow;
    if (opened != subDatabasePath(g_sOpenDatabase, id)) return StoredLocation::KeptApart;
    if (names(stored, opened)) return StoredLocation::Same;
    database::StoreTransaction update(g_dbMain);
    // Looked at again inside the write: another program may have moved on.
    dao::Recordset row = g_dbMain.openRecordset(
        QStringLiteral("SELECT * FROM DATABASES WHERE ID = ?1"), {QVariant(id)});
    if (row.eof()) return StoredLocation::NoRow;
    const QVariant now = row.value(QStringLiteral("DATABASE"));
    if (names(now, opened)) return StoredLocation::Same;
    User::WriteLog(QStringLiteral("Updating location: ") + now.toString() + QStringLiteral(" -> ") +
                   opened);
    row.edit();
    row.setValue(QStringLiteral("DATABASE"), opened);
    row.update();
    row.close();
    update.commit();
    return StoredLocation::Rewritten;
  } catch (...) {
    return StoredLocation::Left;
  }
}

}  // namespace

StoredLocation StoreLocationInPassing(qint32 id, const QString& opened) {
  if (g_bReadOnlyDatabase) return StoredLocation::Left;
  return noted(id, opened, store(id, opened));
}

void StoreLeftLocation() {
  if (!g_left || g_bReadOnlyDatabase) return;
  // Only while the file left is still the open one, of the same archive.
  if (g_left->main != g_sOpenDatabase || g_left->opened != g_sOpenSubDatabase || !g_dbSub.isOpen())
    return;
  const LeftLocation left = *g_left;
  StoreLocationInPassing(left.id, left.opened);
}

}  // namespace archive
