/*
 * Builds the database files that the conversion tests start from and reads back what a conversion
 * left in them. Files are created or copied from a template, rekeyed where needed, closed, and
 * only then reopened by addRows to receive their rows. Each helper opens and closes its own
 * connection, so no state is shared and a file is free for the component once a helper returns.
 * rawSql alone goes past the database layer.
 */
#include "conversion/conversion_fixture.h"

#include <sqlite3.h>

#include <QFile>
#include <stdexcept>

#include "database/archive_passwords.h"
#include "database/archive_schema.h"
#include "database/archive_templates.h"
#include "platform/dao/database.h"

namespace conversion::test {
namespace {

// The columns of Folders that version 4 lacks; makeVersion4 takes them out of the current schema.
const char* kVersion5Only[] = {"Page", "Width", "Height", "Content"};

void addRows(const QString& path, const QString& password, const std::vector<Row>& rows) {
  if (rows.empty()) return;
  dao::Database db = dao::Database::open(path, true, false, archive::connectString(password));
  // Version-4 files have no Content column, so a row's content is dropped there instead of failing
  // the insert.
  const bool hasContent = db.tableDef("Folders").hasField("Content");
  // A comparison with NULL is never true in SQL, so this gives the columns with no rows, which is
  // enough for adding.
  dao::Recordset rs = db.openRecordset("SELECT * FROM Folders WHERE ID = NULL");
  for (const Row& r : rows) {
    rs.addNew();
    rs.setValue("IsFolder", r.isFolder);
    rs.setValue("Name", "row");
    rs.setValue("Notes", r.notes);
    rs.setValue("Word6", r.word6);
    rs.setValue("Word7", r.word7);
    rs.setValue("Word8", r.word8);
    if (hasContent) rs.setValue("Content", r.content);
    rs.update();
  }
  db.close();
}

}  // namespace

QString v4Password() { return archive::password(archive::PasswordRole::Version4); }
QString v5Password() { return archive::password(archive::PasswordRole::Version5); }
QString tvPassword() { return archive::password(archive::PasswordRole::Tenvaro); }

QString makeVersion4(const QString& path, const QString& password, const std::vector<Row>& rows) {
  std::vector<archive::TableSpec> tables = archive::mainDatabaseTables();
  // The first table of the schema has to be Folders, as the columns are removed from it alone.
  auto& fields = tables.front().fields;
  std::erase_if(fields, [](const archive::FieldSpec& f) {
    for (const char* name : kVersion5Only)
      if (f.name == name) return true;
    return false;
  });
  {
    // Closed before addRows opens the same file exclusively.
    dao::Database db = dao::Database::create(path, archive::connectString(password));
    archive::createTables(db, tables);
    db.close();
  }
  addRows(path, password, rows);
  return path;
}

QString makeVersion5(const QString& path, const QString& password, const std::vector<Row>& rows) {
  archive::writeTemplate(archive::Template::Folders, path);
  // The template comes keyed with the version-5 password, so only another password calls for
  // rekeying.
  if (password != v5Password()) {
    dao::Database db = dao::Database::open(path, true, false, archive::connectString(v5Password()));
    db.newPassword(v5Password(), password);
    db.close();
  }
  addRows(path, password, rows);
  return path;
}

QString makeEmptyDatabase(const QString& path, const QString& password) {
  dao::Database::create(path, archive::connectString(password)).close();
  return path;
}

std::vector<StoredRow> readRows(const QString& path, const QString& password) {
  dao::Database db = dao::Database::open(path, false, true, archive::connectString(password));
  const dao::TableDef def = db.tableDef("Folders");
  auto get = [&](dao::Recordset& rs, const char* name) {
    // A missing column gives an invalid QVariant, which reads as Null, so one reader serves both
    // layouts.
    return def.hasField(name) ? rs.value(name) : QVariant();
  };
  std::vector<StoredRow> out;
  dao::Recordset rs = db.openRecordset("SELECT * FROM Folders ORDER BY ID");
  for (; !rs.eof(); rs.moveNext()) {
    out.push_back({get(rs, "Notes"), get(rs, "Word6"), get(rs, "Word7"), get(rs, "Word8"),
                   get(rs, "Content"), get(rs, "Page"), get(rs, "Width"), get(rs, "Height")});
  }
  db.close();
  return out;
}

QStringList folderFields(const QString& path, const QString& password) {
  dao::Database db = dao::Database::open(path, false, true, archive::connectString(password));
  QStringList names;
  for (const dao::FieldDef& f : db.tableDef("Folders").fields()) names << f.name();
  db.close();
  return names;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives the same empty array as an empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void rawSql(const QString& path, const QString& sql) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error and not a new empty database. SQLite may
  // hand out a handle even when opening fails, so it is closed on that path too.
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path.toStdString());
  }
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
  // Copied before sqlite3_free releases the message; the throw waits until the connection is
  // closed.
  const std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("sql failed: " + text);
}

}  // namespace conversion::test
