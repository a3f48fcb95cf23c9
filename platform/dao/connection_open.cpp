// Opening and creating a database file: the checks a file passes before the
// layer uses it, the locks it takes and the connection settings.
#include "platform/dao/connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <strings.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <set>
#include <tuple>

#include "platform/dao/dutch_collation.h"
#include "platform/dao/file_header.h"
#include "platform/dao/file_presence.h"
#include "platform/dao/jet_like.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/journal_head.h"
#include "platform/dao/password.h"
#include "platform/dao/schema_catalog.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/value_convert.h"

namespace dao::detail {
namespace {

// An open or a statement waits for another program's lock as lock_wait.h
// says. A file held exclusively through the layer is told by its presence
// lock at once (3051).
void waitForLocks(sqlite3* db, Connection* c) { sqlite3_busy_handler(db, &Connection::onBusy, c); }

// The layer's own tables exactly as create() makes them; SQLite keeps this
// text in its schema, so a file of ours shows it unchanged.
constexpr char kMetaTableSql[] = "CREATE TABLE dao_meta(key TEXT PRIMARY KEY, value)";
constexpr char kFieldsTableSql[] =
    "CREATE TABLE dao_fields(tbl TEXT NOT NULL COLLATE NOCASE, fld TEXT NOT NULL COLLATE NOCASE,"
    " size INTEGER NOT NULL DEFAULT 0, zero_length INTEGER NOT NULL DEFAULT 1, PRIMARY KEY (tbl, fld))";

bool startsWithNoCase(const char* s, const char* prefix) {
  return s && ::strncasecmp(s, prefix, std::strlen(prefix)) == 0;
}

bool isLayerTable(const char* name) {
  return startsWithNoCase(name, "dao_") || startsWithNoCase(name, "sqlite_");
}

// Tables callers never read: the layer's own, SQLite's schema table (which
// would list the layer's tables and triggers) and the pragma_* table
// functions (which would run pragmas).
bool isHiddenFromReads(const char* name) {
  if (!name) return false;
  return startsWithNoCase(name, "dao_") || startsWithNoCase(name, "pragma_") ||
         ::strcasecmp(name, "sqlite_master") == 0 || ::strcasecmp(name, "sqlite_schema") == 0 ||
         ::strcasecmp(name, "sqlite_temp_master") == 0 ||
         ::strcasecmp(name, "sqlite_temp_schema") == 0;
}

int authorize(void* self, int action, const char* a, const char* b, const char*,
              const char* trigger) {
  auto* c = static_cast<Connection*>(self);
  if (c->access() == Access::Internal) return SQLITE_OK;
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (b && ::strcasecmp(b, "load_extension") == 0) {
        c->deny(Denial::Function);
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    case SQLITE_READ:
      if (trigger) return SQLITE_OK;
      if (isHiddenFromReads(a)) {
        c->deny(Denial::HiddenTable);
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (trigger) return SQLITE_OK;  // the layer's own triggers
      if (isLayerTable(a)) {
        c->deny(Denial::HiddenTable);
        return SQLITE_DENY;
      }
      if (c->readOnly()) {
        c->deny(Denial::ReadOnly);
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    default:
      // PRAGMA, ATTACH, transactions and schema changes are the layer's.
      c->deny(Denial::Statement);
      return SQLITE_DENY;
  }
}

QString parentFolder(const QString& path) { return QFileInfo(path).absolutePath(); }

bool folderWritable(const QString& path) {
  return ::access(QFile::encodeName(parentFolder(path)).constData(), W_OK) == 0;
}

// An error of the open sequence: what it means for a file being opened.
DaoError openError(int rc, const QString& message, const QString& path) {
  if (rc == SQLITE_READONLY_ROLLBACK) return DaoError::needsRecovery(path);
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DaoError::make(err::Locked);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return DaoError::make(err::FileInUse, path);
    case SQLITE_NOTADB:
      return DaoError::make(err::UnrecognizedFormat, path);
    case SQLITE_NOMEM:
      return DaoError::make(err::ResourceExceeded);
    case SQLITE_ERROR:
      if (message.startsWith(QLatin1String("no such table"))) {
        return DaoError::make(err::UnrecognizedFormat, path);
      }
      [[fallthrough]];
    default:
      return DaoError::make(err::CannotOpenDatabase, path);
  }
}

void checkPathForOpen(const QString& path) {
  if (path.isEmpty()) throw DaoError::make(err::InvalidPath, path);
  const QFileInfo info(path);
  if (info.isDir()) throw DaoError::make(err::InvalidPath, path);
  if (!info.exists()) {
    if (!QFileInfo(info.absolutePath()).isDir()) throw DaoError::make(err::InvalidPath, path);
    throw DaoError::make(err::FileNotFound, path);
  }
}

}  // namespace

std::shared_ptr<Connection> Connection::open(const QString& path, bool exclusive, bool readOnly,
                                             const QString& connect) {
  checkPathForOpen(path);
  std::shared_ptr<Connection> c(new Connection(path));
  c->readOnly_ = readOnly;
  c->exclusive_ = exclusive;
  c->presence_ = FilePresence::acquire(path, exclusive, !readOnly);
  const bool canWriteFolder = folderWritable(path);
  // Writing needs the rollback journal beside the file.
  if (!readOnly && !canWriteFolder) throw DaoError::make(err::FileInUse, path);
  // A writer that died in the middle of its commit can leave the file's
  // header ahead of its pages; the header is judged once the journal has
  // taken the file back to its last commit.
  c->recoverHotJournal(canWriteFolder);

  switch (checkHeader(*c->presence_)) {
    case HeaderVerdict::Ours:
      break;
    case HeaderVerdict::NotDatabase:
    case HeaderVerdict::Foreign:
      throw DaoError::make(err::UnrecognizedFormat, path);
    case HeaderVerdict::Damaged:
      throw DaoError::make(err::CannotOpenDatabase, path);
  }

  // An exclusive read-only open still takes SQLite's write lock when it can,
  // so that no other program reads the file meanwhile; the connection then
  // refuses every change itself.
  const bool canWrite = !readOnly || (exclusive && c->presence_->writable() && canWriteFolder);
  const int flags = (canWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &c->db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const QString message = c->db_ ? QString::fromUtf8(sqlite3_errmsg(c->db_)) : QString();
    throw openError(rc, message, path);
  }
  c->configure();
  waitForLocks(c->db_, c.get());
  if (exclusive) c->takeExclusiveLock(canWrite);
  // After the lock: query_only refuses even the empty transaction that takes it.
  if (canWrite && readOnly) c->exec(QStringLiteral("PRAGMA query_only=ON"));
  c->checkOurs(connect);
  if (!readOnly) catalog::upgradeRules(*c);
  return c;
}

std::shared_ptr<Connection> Connection::openDamaged(const QString& path) {
  checkPathForOpen(path);
  std::shared_ptr<Connection> c(new Connection(path));
  c->exclusive_ = true;
  c->readOnly_ = true;
  c->presence_ = FilePresence::acquire(path, true, true);
  if (!folderWritable(path)) throw DaoError::make(err::FileInUse, path);
  switch (checkHeader(*c->presence_)) {
    case HeaderVerdict::Ours:
    case HeaderVerdict::Damaged:
      break;
    case HeaderVerdict::NotDatabase:
    case HeaderVerdict::Foreign:
      throw DaoError::make(err::UnrecognizedFormat, path);
  }
  // Read-write, so that a hot journal is rolled back; the connection itself
  // refuses every change as read-only.
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &c->db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) throw openError(rc, QString(), path);
  c->configure();
  waitForLocks(c->db_, c.get());
  // Lets SQLite read a file shorter than its header says (writable_schema,
  // which the defensive mode would refuse); query_only and the read-only
  // flag keep every change out.
  int ignored = 0;
  sqlite3_db_config(c->db_, SQLITE_DBCONFIG_DEFENSIVE, 0, &ignored);
  c->exec(QStringLiteral("PRAGMA writable_schema=ON; PRAGMA query_only=ON"));
  return c;
}

// A writer that stopped in the middle of a transaction leaves a hot journal,
// which only a connection that may write can roll back. Roll it back with a
// short read-write open when this process may write the file and its folder;
// otherwise the file needs a writer first.
void Connection::recoverHotJournal(bool canWriteFolder) {
  if (!JournalIsLive(path_, JournalLinks::Follow)) return;
  if (!presence_->writable() || !canWriteFolder) throw DaoError::needsRecovery(path_);
  sqlite3* rw = nullptr;
  int rc = sqlite3_open_v2(QFile::encodeName(path_).constData(), &rw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(rw, lockWaitBounds().readMs);
    // Reading the schema takes the shared lock, which rolls a hot journal back.
    rc = sqlite3_exec(rw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  }
  const QString message = rw ? QString::fromUtf8(sqlite3_errmsg(rw)) : QString();
  sqlite3_close(rw);
  if (rc != SQLITE_OK) throw openError(rc, message, path_);
}

std::shared_ptr<Connection> Connection::create(const QString& path, const QString& connect) {
  if (path.isEmpty()) throw DaoError::make(err::InvalidPath, path);
  const QFileInfo info(path);
  if (!QFileInfo(info.absolutePath()).isDir()) throw DaoError::make(err::InvalidPath, path);
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) throw DaoError::make(err::DatabaseExists);
    if (errno == EACCES || errno == EPERM || errno == EROFS) {
      throw DaoError::make(err::FileInUse, path);
    }
    throw DaoError::make(err::InvalidPath, path);
  }
  ::close(fd);

  std::shared_ptr<Connection> c(new Connection(path));
  try {
    c->exclusive_ = true;
    c->presence_ = FilePresence::acquire(path, true, true);
    const int rc = sqlite3_open_v2(native.constData(), &c->db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) throw openError(rc, QString(), path);
    c->configure();
    waitForLocks(c->db_, c.get());
    c->exec(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE;"));
    c->exec(QStringLiteral("BEGIN; PRAGMA application_id=%1; PRAGMA user_version=1; %2; %3;")
                .arg(kApplicationId)
                .arg(QLatin1String(kMetaTableSql), QLatin1String(kFieldsTableSql)));
    c->run(QStringLiteral("INSERT INTO dao_meta(key, value) VALUES ('format', ?1)"),
           {QString::fromLatin1(kFormatMark)});
    c->run(QStringLiteral("INSERT INTO dao_meta(key, value) VALUES ('password', ?1)"),
           {hashPassword(passwordFromConnect(connect))});
    catalog::markRulesCurrent(*c);
    c->exec(QStringLiteral("COMMIT"));
  } catch (...) {
    c->close();
    QFile::remove(path);
    throw;
  }
  return c;
}

void Connection::configure() {
  sqlite3_extended_result_codes(db_, 1);
  int ignored = 0;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, &ignored);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &ignored);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, &ignored);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, &ignored);
  if (registerDutchCollation(db_) != SQLITE_OK || registerJetLike(db_) != SQLITE_OK) {
    throw DaoError::make(err::ResourceExceeded);
  }
  sqlite3_set_authorizer(db_, authorize, this);
  exec(QStringLiteral("PRAGMA recursive_triggers=OFF"));
}

void Connection::takeExclusiveLock(bool canWrite) {
  char* message = nullptr;
  const char* sql = canWrite ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;"
                             : "PRAGMA locking_mode=EXCLUSIVE; BEGIN;"
                               " SELECT count(*) FROM sqlite_schema; COMMIT;";
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  const QString text = QString::fromUtf8(message ? message : "");
  sqlite3_free(message);
  if (rc != SQLITE_OK) throw openError(rc, text, path_);
}

// Everything the schema holds on the layer's tables is what create() made:
// the two tables with their exact text and their primary-key indexes, no
// view, trigger or other index in their name. A file that only carries the
// names is not ours.
bool Connection::layerTablesAsMade() {
  std::set<std::tuple<QString, QString, QString>> found;
  Statement read = prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_schema"
                                          " WHERE lower(tbl_name) IN ('dao_meta', 'dao_fields')"
                                          " OR lower(name) IN ('dao_meta', 'dao_fields')"),
                           Access::Internal);
  while (read.step()) {
    found.emplace(read.value(0).toString(), read.value(1).toString(),
                  read.value(2).isNull() ? QStringLiteral("<none>") : read.value(2).toString());
  }
  const std::set<std::tuple<QString, QString, QString>> made = {
      {QStringLiteral("table"), QStringLiteral("dao_meta"), QLatin1String(kMetaTableSql)},
      {QStringLiteral("index"), QStringLiteral("sqlite_autoindex_dao_meta_1"), QStringLiteral("<none>")},
      {QStringLiteral("table"), QStringLiteral("dao_fields"), QLatin1String(kFieldsTableSql)},
      {QStringLiteral("index"), QStringLiteral("sqlite_autoindex_dao_fields_1"), QStringLiteral("<none>")},
  };
  return found == made;
}

void Connection::checkOurs(const QString& connect) {
  QVariant format;
  QVariant stored;
  bool asMade = false;
  try {
    asMade = layerTablesAsMade();
    format = scalar(QStringLiteral("SELECT value FROM dao_meta WHERE key = 'format'"));
    stored = scalar(QStringLiteral("SELECT value FROM dao_meta WHERE key = 'password'"));
  } catch (const DaoError& e) {
    switch (e.number()) {
      case err::Locked:
        throw;
      case err::FileInUse:
        throw;
      case err::CannotOpenDatabase:
      case err::DiskError:
        throw DaoError::make(err::CannotOpenDatabase, path_);
      case err::ResourceExceeded:
        throw;
      default:
        throw DaoError::make(err::UnrecognizedFormat, path_);
    }
  }
  if (!asMade || format.toString() != QLatin1String(kFormatMark)) {
    throw DaoError::make(err::UnrecognizedFormat, path_);
  }
  if (!passwordMatches(stored.toString(), passwordFromConnect(connect))) {
    throw DaoError::make(err::WrongPassword);
  }
}

}  // namespace dao::detail
