#include "dbmaint/c_database.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

#include "dbmaint/archive_paths.h"
#include "dbmaint/file_operations.h"
#include "dbmaint/frm_reorganize.h"
#include "dbmaint/globals.h"
#include "dbmaint/sys_info.h"
#include "dbmaint/sys_operations.h"
#include "dbmaint/tools.h"
#include "foundations/user_utilities.h"
#include "platform/ui/message_box.h"

namespace dbmaint {
namespace {

const QString kTemplate = QStringLiteral(
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%DBNAME%;Jet OLEDB:Database Password=%PWD%");

// Sub databases that take new pictures stay below this many kilobytes.
constexpr std::int64_t kRoomKb = 655360;

// A stored sub-database path the tool may follow: absolute, and never
// climbing with "..".
bool followablePath(const QString& path) {
  if (!path.startsWith('/')) return false;
  return !path.split('/').contains(QStringLiteral(".."));
}

}  // namespace

CDatabase::~CDatabase() {
  delete reorganizeWindow_.data();
  Disconnect(m_AdoCnMain);
  Disconnect(m_AdoCnPdb);
}

QString CDatabase::ConnectString(const QString& sFileName, const QString& sPwd) const {
  QString text = kTemplate;
  text.replace(QStringLiteral("%DBNAME%"), ado::quoteValue(sFileName));
  // The password goes in after the name, so a name holding "%PWD%" stays a name.
  const qsizetype at = text.lastIndexOf(QStringLiteral("%PWD%"));
  text.replace(at, 5, ado::quoteValue(sPwd));
  return text;
}

bool CDatabase::Connected(const ado::ConnectionPtr& AdoCn) {
  return AdoCn && AdoCn->state() != ado::ObjectState::Closed;
}

void CDatabase::Disconnect(ado::ConnectionPtr& AdoCn) {
  if (Connected(AdoCn)) AdoCn->close();
  AdoCn.reset();
}

void CDatabase::SetPicbase(ado::ConnectionPtr AdoCn) {
  Disconnect(m_AdoCnPdb);
  m_AdoCnPdb = std::move(AdoCn);
}

void CDatabase::SetDatabase(ado::ConnectionPtr AdoCn) {
  Disconnect(m_AdoCnMain);
  removedDocuments_.clear();
  keptForTheLog_ = {};
  m_AdoCnMain = std::move(AdoCn);
}

ado::ConnectionPtr CDatabase::OpenConnection(const QString& sConnectString) {
  return OpenConnection(sConnectString, false);
}

ado::ConnectionPtr CDatabase::OpenConnection(const QString& sConnectString, bool bReadOnly) {
  auto connection = std::make_shared<ado::Connection>();
  connection->ConnectionString = sConnectString;
  // Read-only is the file's mode (through a link, its target's), as the
  // program decides it everywhere: a root user's writable open proves
  // nothing.
  const QString path = ado::parseConnectionString(sConnectString)[QStringLiteral("data source")];
  if (bReadOnly || FileOperations::IsReadOnly(path)) connection->Mode = ado::ConnectMode::Read;
  lastOpenError_.reset();
  try {
    connection->open();
    return connection;
  } catch (const dao::DaoError& e) {
    lastOpenError_ = e;
    if (m_bShowErrors) {
      if (!connection->errors().empty() && connection->errors().front().number != 0) {
        ShowAdoErrors(connection->errors());
      } else {
        ui::MsgBox(QString::number(e.number()) + " (" + e.description() + ")", QMessageBox::Warning,
                   QMessageBox::Ok, QString(), QMessageBox::NoButton, owner_);
      }
    }
  }
  return nullptr;
}

bool CDatabase::OpenFailedHeld(const QString& path) {
  return lastOpenError_ && NoteIfHeld(path, *lastOpenError_);
}

bool CDatabase::NoteIfHeld(const QString& path, const dao::DaoError& e) {
  if (!e.held()) return false;
  if (heldInCheck_) heldInCheck_->Note(path, e);
  return true;
}

void CDatabase::ShowAdoErrors(const std::vector<ado::Error>& errors) {
  QString text;
  for (const ado::Error& e : errors) {
    text += "\r\n" + e.description + " (" + QString::number(e.number) + ")";
  }
  if (m_bShowErrors) {
    ui::MsgBox(Tools::LoadResString(87) + text, QMessageBox::Warning, QMessageBox::Ok,
               Tools::LoadResString(86), QMessageBox::NoButton, owner_);
  }
}

QString CDatabase::MainDatabaseName() const {
  return Connected(m_AdoCnMain) ? m_AdoCnMain->property(QStringLiteral("Data Source")) : QString();
}

bool CDatabase::OpenDatabase(const QString& sConnectString, bool bAllowReadOnly) {
  Disconnect(m_AdoCnMain);
  removedDocuments_.clear();
  keptForTheLog_ = {};
  m_AdoCnMain = OpenConnection(sConnectString);
  const QString name = MainDatabaseName();
  if (!FileOperations::FileExists(name)) {
    if (m_bShowErrors) {
      ui::MsgBox(Tools::LoadResString(85), QMessageBox::Warning, QMessageBox::Ok,
                 Tools::LoadResString(86), QMessageBox::NoButton, owner_);
    }
    return false;
  }
  if (bAllowReadOnly) return true;
  // The layer knows whether it may write the file; a trial edit of a row
  // would pass on a database whose tables happen to be empty.
  if (!m_AdoCnMain->canWrite()) {
    Tools::WriteLog("Database '" + name + "' is readonly!");
    return false;
  }
  return true;
}

bool CDatabase::InsideArchiveFolder(const QString& path) const {
  return ArchivePaths::InsideFolderOf(path, MainDatabaseName());
}

ado::ConnectionPtr CDatabase::OpenPdbConnection(const QString& path) {
  return OpenConnection(ConnectString(path, g_sDatabasePassword), !InsideArchiveFolder(path));
}

bool CDatabase::IsMainDatabaseFile(const QString& path) const {
  const QFileInfo main(MainDatabaseName());
  const QFileInfo other(path);
  return main.exists() && other.exists() && main.canonicalFilePath() == other.canonicalFilePath();
}

ProblemCode CDatabase::OpenPicbase(std::int32_t nPicId, QString& sDatabaseName,
                                   std::int32_t& nDatabaseId) {
  picbaseHeld_ = false;
  if (!Connected(m_AdoCnMain)) return PDB_OPEN_ERROR;
  ado::Recordset lookup;
  lookup.open(
      QStringLiteral("SELECT DATABASES.ID AS DATABASEID, DATABASES.DATABASE AS DATABASENAME "
                     "FROM DATABASES, FOLDERS WHERE (DATABASES.ID = FOLDERS.DATABASEID) "
                     "AND (FOLDERS.ID = ?1)"),
      m_AdoCnMain, ado::CursorType::Dynamic, ado::LockType::Optimistic, {nPicId});
  ProblemCode code = 0;
  QString path;
  const auto finish = [&] {
    lookup.close();
    sDatabaseName = code == PDB_CORRUPT ? QString() : FileOperations::GetFileName(path);
    return code;
  };
  if (lookup.eof()) {
    code = PDB_CORRUPT;
    return finish();
  }
  const QString stored = User::NullToString(lookup.value(QStringLiteral("DATABASENAME")));
  nDatabaseId = lookup.value(QStringLiteral("DATABASEID")).toInt();
  const QString file = FileOperations::GetFileName(stored);
  const QString main = MainDatabaseName();
  if (!FileOperations::FileExists(main)) {
    path = stored;
    code = PDB_LINK_ERROR;
    return finish();
  }
  const QString candidate = FileOperations::GetParentDir(main) + '/' + file;
  if (!file.isEmpty() && file != QStringLiteral("..") && FileOperations::FileExists(candidate)) {
    path = candidate;
    if (stored != candidate) {
      ado::Recordset row;
      row.open(QStringLiteral("SELECT DATABASE FROM DATABASES WHERE ID = ?1"), m_AdoCnMain,
               ado::CursorType::Dynamic, ado::LockType::Optimistic, {nDatabaseId});
      if (!row.eof()) {
        row.setValue(QStringLiteral("DATABASE"), candidate);
        row.update();
      }
      row.close();
    }
  } else {
    path = stored;
    if (!followablePath(stored) || !FileOperations::FileExists(stored)) {
      code = PDB_NOT_FOUND;
      return finish();
    }
  }
  // Another program held it earlier in this check: it is not waited for
  // again, whatever is kept of it.
  if (heldInCheck_ && heldInCheck_->Contains(path)) {
    picbaseHeld_ = true;
    code = PDB_OPEN_ERROR;
    return finish();
  }
  if (keptPdbs_) {
    // Opened and probed earlier in this run, and read through the
    // connection opened then: taken up again as it is.
    if (const auto kept = keptPdbs_->find(path); kept != keptPdbs_->end() && Connected(kept->second)) {
      if (m_AdoCnPdb != kept->second) ReleasePicbase();
      m_AdoCnPdb = kept->second;
      code = 0;
      return finish();
    }
  }
  // The main database is never a sub database, whatever a row says.
  if (IsMainDatabaseFile(path)) {
    code = PDB_OPEN_ERROR;
    return finish();
  }
  if (Connected(m_AdoCnPdb) && m_AdoCnPdb->property(QStringLiteral("Data Source")) == path) {
    code = 0;
    return finish();
  }
  ReleasePicbase();
  // A file outside the archive's folder, or reached through a link, is
  // read, never changed.
  if (InsideArchiveFolder(path)) SysOperations::SetReadOnly(path, false);
  m_AdoCnPdb = OpenPdbConnection(path);
  if (!Connected(m_AdoCnPdb)) {
    picbaseHeld_ = OpenFailedHeld(path);
    code = PDB_OPEN_ERROR;
    return finish();
  }
  // Any error of the probe, whatever the sign of its number, means the file
  // is no usable sub database.
  try {
    ado::Recordset probe;
    probe.open(QStringLiteral("SELECT ID FROM PICTURES WHERE ID = NULL"), m_AdoCnPdb,
               ado::CursorType::Static, ado::LockType::ReadOnly);
    probe.close();
    code = m_AdoCnPdb->errors().empty() ? ProblemCode(0) : PDB_OPEN_ERROR;
  } catch (const dao::DaoError& e) {
    code = PDB_OPEN_ERROR;
    if (NoteIfHeld(path, e)) {
      // In use, not unusable: let go of it, so that a later call tries again.
      picbaseHeld_ = true;
      ReleasePicbase();
    }
  }
  if (code == 0 && keptPdbs_) (*keptPdbs_)[path] = m_AdoCnPdb;
  return finish();
}

void CDatabase::AssignPicbase(std::int32_t nPicId, std::int32_t& nPdbId) {
  Disconnect(m_AdoCnPdb);
  if (!Connected(m_AdoCnMain)) return;
  ado::Recordset list;
  list.open(QStringLiteral("SELECT ID, DATABASE FROM DATABASES ORDER BY ID"), m_AdoCnMain,
            ado::CursorType::Dynamic, ado::LockType::Optimistic);
  for (; !list.eof(); list.moveNext()) {
    const QString file = User::NullToString(list.value(QStringLiteral("DATABASE")));
    // New pictures go only into the archive's own files.
    if (!InsideArchiveFolder(file) || IsMainDatabaseFile(file)) continue;
    SysOperations::SetReadOnly(file, false);
    if (FileOperations::IsReadOnly(file) || SysInfo::SafeFileLen(file) / 1024 >= kRoomKb) continue;
    m_AdoCnPdb = OpenConnection(ConnectString(file, g_sDatabasePassword));
    if (Connected(m_AdoCnPdb)) {
      nPdbId = list.value(QStringLiteral("ID")).toInt();
      break;
    }
  }
  list.close();
  if (!Connected(m_AdoCnPdb)) return;
  ado::Recordset picture;
  picture.open(QStringLiteral("SELECT ID, PICTURE FROM PICTURES WHERE ID = ?1"), m_AdoCnPdb,
               ado::CursorType::Dynamic, ado::LockType::Optimistic, {nPicId});
  if (picture.eof()) {
    picture.addNew();
    picture.setValue(QStringLiteral("ID"), nPicId);
    picture.update();
  }
  picture.close();
}

}  // namespace dbmaint
