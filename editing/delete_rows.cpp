#include "editing/delete_rows.h"

#include <QHash>
#include <QVariant>
#include <algorithm>
#include <utility>

#include "database/archive_passwords.h"
#include "database/dao_session.h"
#include "database/document_pages.h"
#include "database/document_kind.h"
#include "database/store_transaction.h"
#include "database/stored_location.h"
#include "database/sub_database.h"
#include "editing/picture_deletes.h"
#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/row_reader.h"

namespace editing {

namespace {

std::function<void()>& committedHook() {
  static std::function<void()> hook;
  return hook;
}

// Makes Databases row databaseId's file at path the open sub database; a
// copied or moved archive's row gets the path in passing, as every open of
// a document's sub database stores it (only the main program deletes).
bool OpenSubAt(qint32 databaseId, const QString& path) {
  if (path == g_sOpenSubDatabase && g_dbSub.isOpen()) {
    archive::StoreLeftLocation();
    return true;
  }
  const bool readOnly = FileOperations::IsReadOnly(path) || g_bReadOnlyDatabase;
  DAOImpl::DBOpenPicbase(path, readOnly, readOnly,
                         archive::connectString(archive::PasswordRole::Version5));
  if (g_sOpenSubDatabase.isEmpty() || !g_dbSub.isOpen()) return false;
  archive::StoreLocationInPassing(databaseId, path);
  return true;
}

// Row id's DatabaseID; nothing when it names none. Throws dao::DaoError.
std::optional<qint32> DatabaseIdOf(qint32 id) {
  dao::RowReader row = g_dbMain.readRows(QStringLiteral("SELECT DATABASEID FROM FOLDERS WHERE ID = ?1"), {id});
  if (!row.next() || row.isNull(0)) return std::nullopt;
  return qint32(row.integer(0));
}

// Another process holds the file (a write of its own, an exclusive open):
// the picture cannot go now, and its document must not lose its rows.
bool HeldElsewhere(int number) { return number == dao::err::Locked || number == dao::err::FileInUse; }

// Whether the open sub database holds picture row id. Throws dao::DaoError.
bool PictureRowThere(qint32 id) {
  return g_dbSub.readRows(QStringLiteral("SELECT ID FROM PICTURES WHERE ID = ?1"), {id}).next();
}

// The open sub database's state for row id's picture. Throws dao::DaoError
// when another process holds it.
PictureState InOpenSub(qint32 id, QString& subPath) {
  try {
    if (!PictureRowThere(id)) return PictureState::Missing;
  } catch (const dao::DaoError& e) {
    if (HeldElsewhere(e.number())) throw;
    return PictureState::Missing;
  } catch (...) {
    return PictureState::Missing;
  }
  subPath = g_sOpenSubDatabase;
  return g_dbSub.isReadOnly() ? PictureState::ReadOnly : PictureState::Found;
}

}  // namespace

QString PictureDatabaseOf(qint32 id) {
  const std::optional<qint32> databaseId = DatabaseIdOf(id);
  return databaseId ? archive::subDatabaseFileOf(g_dbMain, g_sOpenDatabase, *databaseId) : QString();
}

bool OpenPictureDatabaseOf(qint32 id) {
  try {
    const std::optional<qint32> databaseId = DatabaseIdOf(id);
    if (!databaseId) return false;
    const QString path = archive::subDatabaseFileOf(g_dbMain, g_sOpenDatabase, *databaseId);
    return !path.isEmpty() && OpenSubAt(*databaseId, path);
  } catch (...) {
    return false;
  }
}

void SetRowsCommittedHook(std::function<void()> hook) { committedHook() = std::move(hook); }

void RowsCommitted() {
  if (committedHook()) committedHook()();
}

bool OpenPictureDatabaseForDelete(qint32 id, const std::function<bool(qint32)>& open) {
  DAOImpl::DBForgetPicbaseError();
  bool opened = false;
  try {
    opened = open ? open(id) : OpenPictureDatabaseOf(id);
  } catch (const dao::DaoError& e) {
    if (HeldElsewhere(e.number())) throw;
    opened = false;
  } catch (...) {
    opened = false;
  }
  if (opened) return true;
  const DAOImpl::PicbaseError& error = DAOImpl::DBLastPicbaseError();
  if (HeldElsewhere(error.number)) throw dao::DaoError::make(error.number, error.path);
  return false;
}

PictureState LookUpPicture(qint32 id, const std::function<bool(qint32)>& open, QString& subPath) {
  subPath.clear();
  const bool opened = OpenPictureDatabaseForDelete(id, open);
  if (!opened || g_sOpenSubDatabase.isEmpty() || !g_dbSub.isOpen()) {
    // The main window's loader answers False for a missing or empty row as
    // well; tell those apart from a sub database that did not open.
    if (!g_sOpenSubDatabase.isEmpty() && g_dbSub.isOpen() && open) {
      try {
        if (PictureRowThere(id)) {
          subPath = g_sOpenSubDatabase;
          return g_dbSub.isReadOnly() ? PictureState::ReadOnly : PictureState::Found;
        }
      } catch (const dao::DaoError& e) {
        if (HeldElsewhere(e.number())) throw;
      } catch (...) {
      }
    }
    return PictureState::Unreachable;
  }
  return InOpenSub(id, subPath);
}

PictureState LookUpPictureIn(qint32 id, const QVariant& databaseId, QString& subPath) {
  subPath.clear();
  if (databaseId.isNull() || !databaseId.isValid()) return PictureState::Unreachable;
  DAOImpl::DBForgetPicbaseError();
  bool opened = false;
  try {
    const qint32 sub = databaseId.toInt();
    opened = OpenSubAt(sub, archive::subDatabaseFileOf(g_dbMain, g_sOpenDatabase, sub));
  } catch (...) {
    opened = false;
  }
  if (!opened || g_sOpenSubDatabase.isEmpty() || !g_dbSub.isOpen()) {
    const DAOImpl::PicbaseError& error = DAOImpl::DBLastPicbaseError();
    if (HeldElsewhere(error.number)) throw dao::DaoError::make(error.number, error.path);
    return PictureState::Unreachable;
  }
  return InOpenSub(id, subPath);
}

PictureState RowPictureOf(qint32 id, const std::function<bool(qint32)>& open, RowPicture& row,
                          const std::optional<QVariant>& databaseId) {
  row.id = id;
  row.keptIn.clear();
  const PictureState state = !open && databaseId ? LookUpPictureIn(id, *databaseId, row.subPath)
                                                 : LookUpPicture(id, open, row.subPath);
  if (state == PictureState::ReadOnly) row.keptIn = std::exchange(row.subPath, QString());
  return state;
}

QList<qint32> DocumentRowIds(qint32 id) {
  const std::vector<qint32> rows = archive::DocumentPageIds(g_dbMain, id, true);
  return QList<qint32>(rows.begin(), rows.end());
}

bool FolderNamed(qint32 id) {
  return g_dbMain.readRows(QStringLiteral("SELECT ID FROM FOLDERS WHERE PARENT = ?1"), {id}).next();
}

RowsRemoval RemoveDocumentRows(const QList<RowPicture>& rows, const QList<qint32>& folders,
                               const std::function<bool(qint32)>& inside) {
  RowsRemoval removal;
  if (rows.isEmpty() && folders.isEmpty()) return removal;
  // The pictures of each sub database in one transaction, in the order they
  // were found, so that a group opens each sub database once.
  QList<QString> paths;
  QHash<QString, QList<qint32>> bySub;
  for (const RowPicture& row : rows) {
    if (row.subPath.isEmpty()) continue;
    if (!bySub.contains(row.subPath)) paths << row.subPath;
    bySub[row.subPath] << row.id;
  }
  // Always in the same order, so that two programs deleting in the same sub
  // databases never each hold one the other waits for.
  std::sort(paths.begin(), paths.end());
  PictureDeletes pictures;
  for (const QString& path : paths) pictures.remove(path, bySub.value(path));
  {
    database::StoreTransaction tx(g_dbMain);
    // Asked once a folder, under the transaction's lock.
    QHash<qint32, bool> stillInside;
    const auto isInside = [&](qint32 folder) {
      if (!inside) return true;
      const auto known = stillInside.constFind(folder);
      return known != stillInside.cend() ? *known : *stillInside.insert(folder, inside(folder));
    };
    for (const RowPicture& row : rows) {
      if (row.foundIn > 0 && !isInside(row.foundIn)) {
        removal.movedAway << row.id;
      } else if (row.foundIn <= 0) {
        g_dbMain.execute(QStringLiteral("DELETE FROM FOLDERS WHERE ID = ?1"), {row.id});
      } else if (g_dbMain.execute(QStringLiteral("DELETE FROM FOLDERS WHERE ID = ?1 AND PARENT = ?2"),
                                  {row.id, row.foundIn}) == 0) {
        removal.movedAway << row.id;
      }
    }
    // The transaction and the held picture deletes are taken back.
    if (!removal.movedAway.isEmpty()) return removal;
    for (qint32 id : folders) {
      // Something filed there since the walk read the folder keeps it, and
      // so does a move out of the subtree.
      if (FolderNamed(id)) {
        removal.foldersKept << id;
      } else if (!g_dbMain.readRows(QStringLiteral("SELECT ID FROM FOLDERS WHERE ID = ?1"), {id}).next()) {
        User::WriteLog(QStringLiteral("Unable to delete reference [%1]").arg(id), true, LOG_ERROR);
      } else if (!isInside(id)) {
        removal.foldersKept << id;
      } else {
        g_dbMain.execute(QStringLiteral("DELETE FROM FOLDERS WHERE ID = ?1"), {id});
        removal.foldersGone << id;
      }
    }
    tx.commit();
  }
  RowsCommitted();
  pictures.commit();
  for (const RowPicture& row : rows) {
    if (!row.keptIn.isEmpty())
      User::WriteLog(QStringLiteral("The picture of [%1] stays in the read-only sub database [%2].")
                         .arg(row.id)
                         .arg(row.keptIn),
                     true, LOG_INFO);
  }
  return removal;
}

}  // namespace editing
