#pragma once
// For tests and benchmarks: a real archive made from the templates, a main
// database with one folder and its documents, spread over sub databases
// whose Pictures rows hold real PNG pages, with some pages deleted again so
// that compaction has space to free. Every page's checksum is kept, so an
// archive can be checked page by page after it was rewritten.

#include <QByteArray>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <map>
#include <sqlite3.h>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/sub_database.h"
#include "platform/dao/database.h"
#include "platform/dao/dutch_collation.h"

namespace testarchive {

struct Archive {
  QString folder;
  QString mainPath;
  QStringList subPaths;                   // in the order of their Databases ID
  std::map<qint32, QByteArray> checksums;  // Folders.ID -> SHA-256 of its page
};

inline QString connect() { return archive::connectString(archive::PasswordRole::Version5); }

// A noisy greyscale page, so its PNG cannot shrink much.
inline QByteArray pagePng(int side, QRandomGenerator& random) {
  QImage image(side, side, QImage::Format_Grayscale8);
  for (int y = 0; y < side; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < side; ++x) line[x] = uchar(random.bounded(256));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG", 0);
  return bytes;
}

inline qint32 lastId(dao::Database& db, const QString& table) {
  return db.openRecordset("SELECT max(ID) AS M FROM " + table).value("M").toInt();
}

// subCount sub databases, pages documents of side x side pixels; every
// fifth document is deleted again.
inline Archive make(const QString& folder, int subCount, int pages, int side, quint32 seed) {
  Archive a;
  a.folder = folder;
  a.mainPath = folder + "/Archive.dat";
  QDir().mkpath(folder);
  archive::writeTemplate(archive::Template::Folders, a.mainPath);
  dao::Database main = dao::Database::open(a.mainPath, false, false, connect());
  main.execute("INSERT INTO Folders (Parent, IsFolder, Name) VALUES (0, ?1, 'Documents')", {true});
  const qint32 folderId = lastId(main, "Folders");
  std::vector<qint32> subIds;
  std::vector<dao::Database> subs;
  for (int s = 0; s < subCount; ++s) {
    main.execute("INSERT INTO Databases (Database) VALUES ('x')");
    const qint32 id = lastId(main, "Databases");
    const QString path = archive::subDatabasePath(a.mainPath, id);
    main.execute("UPDATE Databases SET Database = ?1 WHERE ID = ?2", {path, id});
    archive::writeTemplate(archive::Template::Pictures, path);
    a.subPaths << path;
    subIds.push_back(id);
    subs.push_back(dao::Database::open(path, false, false, connect()));
    subs.back().beginTrans();
  }
  QRandomGenerator random(seed);
  main.beginTrans();
  for (int p = 0; p < pages; ++p) {
    const int s = p % subCount;
    main.execute("INSERT INTO Folders (Parent, IsFolder, Name, DatabaseID) VALUES (?1, ?2, ?3, ?4)",
                 {folderId, false, QString("Page %1").arg(p), subIds[size_t(s)]});
    const qint32 id = lastId(main, "Folders");
    const QByteArray png = pagePng(side, random);
    subs[size_t(s)].execute("INSERT INTO Pictures (ID, Picture) VALUES (?1, ?2)", {id, png});
    if (p % 5 == 4) {
      main.execute("DELETE FROM Folders WHERE ID = ?1", {id});
      subs[size_t(s)].execute("DELETE FROM Pictures WHERE ID = ?1", {id});
    } else {
      a.checksums[id] = QCryptographicHash::hash(png, QCryptographicHash::Sha256);
    }
  }
  main.commitTrans();
  for (auto& sub : subs) {
    sub.commitTrans();
    sub.close();
  }
  main.close();
  return a;
}

// SQLite's own integrity check, outside the layer: "ok" or the first
// complaint.
inline QString integrity(const QString& path) {
  sqlite3* db = nullptr;
  QString result = "cannot open";
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    dao::detail::registerDutchCollation(db);  // the indexes' text order
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

// Every database opens with the password, exclusively when asked (so no
// lock is left),
// passes the integrity check, and every page has its checksum. Empty when
// all holds, else what failed.
inline QStringList check(const Archive& a, bool exclusive = true) {
  QStringList problems;
  QStringList files = a.subPaths;
  files << a.mainPath;
  for (const QString& f : files) {
    const QString ok = integrity(f);
    if (ok != "ok") problems << f + ": integrity " + ok;
    try {
      dao::Database::open(f, exclusive, false, connect()).close();
    } catch (const dao::DaoError& e) {
      problems << f + ": " + e.description();
    }
  }
  if (!problems.isEmpty()) return problems;
  try {
    dao::Database main = dao::Database::open(a.mainPath, false, true, connect());
    size_t seen = 0;
    for (dao::Recordset rs = main.openRecordset(
             "SELECT f.ID AS ID, d.Database AS Path FROM Folders f JOIN Databases d ON d.ID = "
             "f.DatabaseID WHERE NOT f.IsFolder ORDER BY f.ID");
         !rs.eof(); rs.moveNext()) {
      const qint32 id = rs.value("ID").toInt();
      const QString path = rs.value("Path").toString();
      dao::Database sub = dao::Database::open(path, false, true, connect());
      const QByteArray png =
          sub.openRecordset("SELECT Picture FROM Pictures WHERE ID = ?1", {id}).value("Picture").toByteArray();
      const auto it = a.checksums.find(id);
      if (it == a.checksums.end() || QCryptographicHash::hash(png, QCryptographicHash::Sha256) != it->second)
        problems << QString("page %1 differs").arg(id);
      ++seen;
    }
    if (seen != a.checksums.size()) problems << QString("%1 pages of %2").arg(seen).arg(a.checksums.size());
  } catch (const dao::DaoError& e) {
    problems << "reading pages: " + e.description();
  }
  return problems;
}

}  // namespace testarchive
