/*
 * Builds a scratch archive file from the Folders template and writes and reads rows of its Folders
 * table through the real database layer. MakeArchivePath gives the path, OpenArchive opens it, and
 * the row helpers work on that open handle.
 */
#include "folders/folders_test_util.h"

#include <gtest/gtest.h>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "testsupport/test_environment.h"

namespace folderstest {

QString MakeArchivePath() {
  const QString path = testsupport::makeScratchDir(QStringLiteral("archive")) + "/main.dat";
  archive::writeTemplate(archive::Template::Folders, path);
  return path;
}

dao::Database OpenArchive(const QString& path, bool readOnly) {
  return dao::Database::open(path, false, readOnly,
                             archive::connectString(archive::PasswordRole::Version5));
}

std::int32_t Add(dao::Database& db, const Row& row) {
  // A comparison with NULL is never true in SQL, so this recordset is empty but has the table's
  // columns, which is all that addNew needs.
  dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Folders WHERE ID = NULL"));
  rs.addNew();
  // Read between addNew and update: the new row must already have its ID here.
  const std::int32_t id = rs.value(QStringLiteral("ID")).toInt();
  rs.setValue(QStringLiteral("Name"), row.name);
  rs.setValue(QStringLiteral("Parent"), row.parent == 0 ? QVariant() : QVariant(row.parent));
  rs.setValue(QStringLiteral("IsFolder"), row.folder);
  rs.setValue(QStringLiteral("Template1"), row.template1);
  rs.setValue(QStringLiteral("Date"), row.date.isEmpty() ? QVariant() : QVariant(row.date));
  rs.setValue(QStringLiteral("Page"), row.page);
  rs.update();
  return id;
}

std::int32_t AddFolder(dao::Database& db, const QString& name, std::int32_t parent) {
  return Add(db, Row(name, parent, true));
}

void SetParent(dao::Database& db, std::int32_t id, std::int32_t parent) {
  db.execute(QStringLiteral("UPDATE Folders SET Parent = ?1 WHERE ID = ?2"),
             {parent == 0 ? QVariant() : QVariant(parent), id});
}

QVariant ValueOf(dao::Database& db, std::int32_t id, const QString& column) {
  // The column name goes into the text through %1, since a parameter can stand only for a value;
  // ?1 is left for the ID.
  dao::Recordset rs = db.openRecordset(
      QStringLiteral("SELECT %1 FROM Folders WHERE ID = ?1").arg(column), {id});
  // A missing row gives an invalid QVariant instead of an error.
  return rs.eof() ? QVariant() : rs.value(column);
}

}  // namespace folderstest
