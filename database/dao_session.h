#pragma once
// Opening and closing the main database and the one sub database: the only
// code that sets g_dbMain/g_sOpenDatabase and g_dbSub/g_sOpenSubDatabase
// (database_globals.h). After every call each object and its path agree. Nothing
// is logged or shown; the caller reports. User-interface thread only.

#include <QString>

namespace DAOImpl {

// Closes the open main database, then opens `path` (exclusive when
// `options`, read-only when `readOnly`, ";PWD=..." in `connect`). 0 when
// opened; 91 when no database came back; otherwise the engine's error
// number (dao_error.h), with no main database open.
int DBOpen(const QString& path, bool options, bool readOnly, const QString& connect);
// Closes the main database, if any; never fails.
void DBClose();

// The same for the one open sub database.
int DBOpenPicbase(const QString& path, bool options, bool readOnly, const QString& connect);
void DBClosePicbase();

// The engine's error number of the last DBOpenPicbase that failed since
// DBForgetPicbaseError, and the path it was given; 0 and "" when none did.
// Tells a sub database another process holds (3218, 3051) from one that is
// missing or damaged, after a caller's open gave only False.
struct PicbaseError {
  int number = 0;
  QString path;
  QString description;  // the layer's text of the error
  bool held = false;    // another connection or program holds the file (DaoError::held)
};
const PicbaseError& DBLastPicbaseError();
void DBForgetPicbaseError();

}  // namespace DAOImpl
