#include "editing/delete_rows.h"

#include <QVariant>
#include <algorithm>
#include <utility>

#include "database/archive_passwords.h"
#include "database/dao_session.h"
#include "database/document_kind.h"
#include "database/store_transaction.h"
#include "database/sub_database.h"
#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"

namespace editing {

namespace {

std::function<void()>& committedHook() {
  static std::function<void()> hook;
  return hook;
}

bool OpenSubAt(const QString& path) {
  if (path == g_sOpenSubDatabase && g_dbSub.isOpen()) return true;
  const bool readOnly = FileOperations::IsReadOnly(path) || g_bReadOnlyDatabase;
  DAOImpl::DBOpenPicbase(path, readOnly, readOnly,
                         archive::connectString(archive::PasswordRole::Version5));
  return !g_sOpenSubDatabase.isEmpty() && g_dbSub.isOpen();
}

}  // namespace

QString PictureDatabaseOf(qint32 id) {
  dao::Recordset rs =
      g_dbMain.openRecordset(QStringLiteral("SELECT DATABASEID FROM FOLDERS WHERE ID = ?1"), {id});
  if (rs.eof() || rs.value(QStringLiteral("DATABASEID")).isNull()) return QString();
  return archive::subDatabasePath(g_sOpenDatabase, rs.value(QStringLiteral("DATABASEID")).toInt());
}

bool OpenPictureDatabaseOf(qint32 id) {
  try {
    const QString path = PictureDatabaseOf(id);
    return !path.isEmpty() && OpenSubAt(path);
  } catch (...) {
    return false;
  }
}

void SetRowsCommittedHook(std::function<void()> hook) { committedHook() = std::move(hook); }

void RowsCommitted() {
  if (committedHook()) committedHook()();
}

PictureState LookUpPicture(qint32 id, const std::function<bool(qint32)>& open, QString& subPath) {
  subPath.clear();
  bool opened = false;
  try {
    opened = open ? open(id) : OpenPictureDatabaseOf(id);
  } catch (...) {
    opened = false;
  }
  if (!opened || g_sOpenSubDatabase.isEmpty() || !g_dbSub.isOpen()) {
    // The main window's loader answers False for a missing or empty row as
    // well; tell those apart from a sub database that did not open.
    if (!g_sOpenSubDatabase.isEmpty() && g_dbSub.isOpen() && open) {
      try {
        if (!g_dbSub.openRecordset(QStringLiteral("SELECT ID FROM PICTURES WHERE ID = ?1"), {id}).eof()) {
          subPath = g_sOpenSubDatabase;
          return g_dbSub.isReadOnly() ? PictureState::ReadOnly : PictureState::Found;
        }
      } catch (...) {
      }
    }
    return PictureState::Unreachable;
  }
  try {
    if (g_dbSub.openRecordset(QStringLiteral("SELECT ID FROM PICTURES WHERE ID = ?1"), {id}).eof())
      return PictureState::Missing;
  } catch (...) {
    return PictureState::Missing;
  }
  subPath = g_sOpenSubDatabase;
  return g_dbSub.isReadOnly() ? PictureState::ReadOnly : PictureState::Found;
}

PictureState RowPictureOf(qint32 id, const std::function<bool(qint32)>& open, RowPicture& row) {
  row.id = id;
  row.keptIn.clear();
  const PictureState state = LookUpPicture(id, open, row.subPath);
  if (state == PictureState::ReadOnly) row.keptIn = std::exchange(row.subPath, QString());
  return state;
}

QList<qint32> DocumentRowIds(qint32 id) {
  QList<qint32> ids;
  dao::Recordset rs = g_dbMain.openRecordset(
      QStringLiteral("SELECT ID FROM FOLDERS WHERE ID = ?1 OR (TEMPLATE1 = ?2) ORDER BY (ID <> ?1), PAGE, ID"),
      {id, archive::multipageFollowTemplate(id)});
  for (; !rs.eof(); rs.moveNext()) ids << rs.value(QStringLiteral("ID")).toInt();
  return ids;
}

bool DeletePictureAt(const QString& subPath, qint32 id) {
  try {
    if (!OpenSubAt(subPath)) {
      User::WriteLog(QStringLiteral("Could not delete database no sub database"), true, LOG_ERROR);
      return false;
    }
    g_dbSub.execute(QStringLiteral("DELETE FROM PICTURES WHERE ID = ?1"), {id});
    return true;
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Error deleting data: ") + e.description(), true, LOG_ERROR);
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("Error deleting data: ") + QString::fromUtf8(e.what()), true, LOG_ERROR);
  }
  return false;
}

void RemoveDocumentRows(const QList<RowPicture>& rows) {
  if (rows.isEmpty()) return;
  {
    database::StoreTransaction tx(g_dbMain);
    for (const RowPicture& row : rows)
      g_dbMain.execute(QStringLiteral("DELETE FROM FOLDERS WHERE ID = ?1"), {row.id});
    tx.commit();
  }
  RowsCommitted();
  for (const RowPicture& row : rows) {
    if (!row.subPath.isEmpty()) DeletePictureAt(row.subPath, row.id);
    if (!row.keptIn.isEmpty())
      User::WriteLog(QStringLiteral("The picture of [%1] stays in the read-only sub database [%2].")
                         .arg(row.id)
                         .arg(row.keptIn),
                     true, LOG_INFO);
  }
}

}  // namespace editing
