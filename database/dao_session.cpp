/*
 * Keeps two database slots, main and sub, each a handle with its path, and fills both through one
 * helper that empties the slot before it tries the new file. Engine exceptions end in that helper
 * and leave as return codes. The main calls also advance a session counter, while a failed sub
 * open stores its details for the caller to read afterwards.
 */
#include "database/dao_session.h"

#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"

namespace {

constexpr int kNoObject = 91;

// A close that throws is swallowed, so the handle and the path are reset whatever happens.
void closeQuietly(dao::Database& db, QString& path) {
  try {
    db.close();
  } catch (...) {
  }
  db = dao::Database();
  path.clear();
}

// `failure`, when given, receives the error's text and whether the file is
// held elsewhere.
int openInto(dao::Database& db, QString& openPath, const QString& path, bool options, bool readOnly,
             const QString& connect, DAOImpl::PicbaseError* failure = nullptr) {
  closeQuietly(db, openPath);
  try {
    dao::Database opened = dao::Database::open(path, options, readOnly, connect);
    if (!opened.isOpen()) return kNoObject;
    // The slot is set only once isOpen() has held, so after a failure it stays as empty as
    // closeQuietly left it.
    db = opened;
    openPath = path;
    return 0;
  } catch (const dao::DaoError& e) {
    if (failure) {
      failure->description = e.description();
      failure->held = e.held();
    }
    return e.number();
  } catch (...) {
    return dao::err::Reserved;
  }
}

}  // namespace

namespace DAOImpl {

int DBOpen(const QString& path, bool options, bool readOnly, const QString& connect) {
  // Counted before the attempt: a failed open has still closed the previous database, so the
  // session changes either way.
  ++g_nMainDatabaseSession;
  return openInto(g_dbMain, g_sOpenDatabase, path, options, readOnly, connect);
}

void DBClose() {
  ++g_nMainDatabaseSession;
  closeQuietly(g_dbMain, g_sOpenDatabase);
}

namespace {

PicbaseError& picbaseError() {
  static PicbaseError error;
  return error;
}

}  // namespace

int DBOpenPicbase(const QString& path, bool options, bool readOnly, const QString& connect) {
  PicbaseError failure;
  const int rc = openInto(g_dbSub, g_sOpenSubDatabase, path, options, readOnly, connect, &failure);
  if (rc != 0) {
    failure.number = rc;
    failure.path = path;
    // Only a DaoError brings its own text; for 91 or a foreign exception the text is made from the
    // number.
    if (failure.description.isEmpty()) failure.description = dao::DaoError::make(rc, path).description();
    picbaseError() = failure;
  }
  return rc;
}

const PicbaseError& DBLastPicbaseError() { return picbaseError(); }

void DBForgetPicbaseError() { picbaseError() = {}; }

void DBClosePicbase() { closeQuietly(g_dbSub, g_sOpenSubDatabase); }

}  // namespace DAOImpl
