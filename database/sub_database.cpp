/*
 * Derives a sub database's path from the main one's and chooses between it and the path a row
 * stores. subDatabaseFileOf reads the row and passes its path to subDatabaseFile, which asks
 * storedFileStandsApart. That one judges by the file's place first and opens files through
 * pictureDatabaseError only when the place fits. mayHoldPictures stands by itself and can leave
 * its caller an exclusive connection.
 */
#include "database/sub_database.h"

#include "database/archive_passwords.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"
#include "platform/files/file_names.h"

#include <QFileInfo>
#include <QStringList>
#include <new>

namespace archive {

QString subDatabasePath(const QString& mainDatabasePath, qint32 id) {
  const qsizetype slash = std::max(mainDatabasePath.lastIndexOf(QLatin1Char('/')),
                                   mainDatabasePath.lastIndexOf(QLatin1Char('\\')));
  // A missing dot or slash gives -1. For /a.b/main the dot at 2 lies before the slash at 4, so the
  // whole path is kept and ID 12 gives /a.b/main_12.pdb.
  const qsizetype dot = mainDatabasePath.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot > slash ? mainDatabasePath.left(dot) : mainDatabasePath;
  return stem + QLatin1Char('_') + QString::number(id) + QStringLiteral(".pdb");
}

namespace {

QString folderOf(const QString& path) {
  // canonicalFilePath resolves links, so two spellings of one folder compare equal; it is empty
  // when the folder does not exist.
  return QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
}

}  // namespace

bool storedFileStandsApart(const QString& mainDatabasePath, const QString& stored, qint32 id) {
  // A path with a drive letter, such as C:/Archive/x.pdb, fails here too, and its row falls to the
  // derived path.
  if (!stored.startsWith(QLatin1Char('/')) ||
      stored.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
    return false;
  }
  const QFileInfo file(stored);
  if (!file.isFile() || file.isSymLink()) return false;
  const QString folder = folderOf(mainDatabasePath);
  if (folder.isEmpty() || folderOf(stored) != folder) return false;
  const QString derived = subDatabasePath(mainDatabasePath, id);
  if (files::SameFile(stored, mainDatabasePath) || files::SameFile(stored, derived)) return false;
  // A stored file that is plainly no picture database (text, an empty file,
  // another kind of database) gives way to one at the derived name; one that
  // may be ours (damaged, in use) is kept.
  const int error = pictureDatabaseError(stored);
  const bool plainlyForeign = error == dao::err::UnrecognizedFormat ||
                              error == dao::err::TableNotFound ||
                              error == dao::err::WrongPassword;
  // The derived file is opened only if the stored one is plainly foreign. When neither is a
  // picture database, the stored path stays.
  return !plainlyForeign || !isPictureDatabase(derived);
}

QString subDatabaseFile(const QString& mainDatabasePath, qint32 id, const QString& stored) {
  const QString derived = subDatabasePath(mainDatabasePath, id);
  if (stored.isEmpty() || stored == derived) return derived;
  return storedFileStandsApart(mainDatabasePath, stored, id) ? stored : derived;
}

QString subDatabaseFileOf(dao::Database& main, const QString& mainDatabasePath, qint32 id) {
  dao::Recordset row = main.openRecordset(QStringLiteral("SELECT DATABASE FROM DATABASES WHERE ID = ?1"), {id});
  const QVariant stored = row.eof() ? QVariant() : row.value(QStringLiteral("DATABASE"));
  return subDatabaseFile(mainDatabasePath, id, stored.isNull() ? QString() : stored.toString());
}

int pictureDatabaseError(const QString& path) {
  int number = dao::err::WrongPassword;
  // Version 4 is tried only after WrongPassword; any other error ends the search at once.
  for (const PasswordRole role : {PasswordRole::Version5, PasswordRole::Version4}) {
    try {
      dao::Database db = dao::Database::open(path, false, true, connectString(role));
      // ID = NULL is true for no row, so this tests that the table can be read without fetching a
      // picture.
      db.openRecordset(QStringLiteral("SELECT * FROM PICTURES WHERE ID = NULL")).close();
      db.close();
      return 0;
    } catch (const dao::DaoError& e) {
      number = e.number();
      if (number != dao::err::WrongPassword) return number;
    } catch (const std::bad_alloc&) {
      return 7;
    } catch (const std::exception&) {
      return 51;
    }
  }
  return number;
}

bool mayHoldPictures(const QString& path, dao::Database& hold) {
  const QFileInfo file(path);
  // exists() follows a link, so a link to a missing file fails it; such a link still goes on to
  // the open below.
  if (!file.exists() && !file.isSymLink()) return false;
  // Looked at without waiting, and opened exclusively: the open fails while
  // any other connection has the file, even one that only has it open.
  dao::LockWaitBudget noWait(0);
  for (const PasswordRole role : {PasswordRole::Version5, PasswordRole::Version4}) {
    try {
      dao::Database db = dao::Database::open(path, true, true, connectString(role));
      if (!db.openRecordset(QStringLiteral("SELECT ID FROM PICTURES WHERE ID IS NOT NULL")).eof()) {
        db.close();
        return true;
      }
      // Not closed, unlike the branch above: the file stays exclusive from this check until the
      // caller lets go of hold.
      hold = db;
      return false;
    } catch (const dao::DaoError& e) {
      if (e.held()) return true;
      if (e.number() != dao::err::WrongPassword) return false;
    } catch (const std::exception&) {
      // An unclear failure counts as holding pictures, so the file is not given up for reuse.
      return true;
    }
  }
  return false;
}

}  // namespace archive
