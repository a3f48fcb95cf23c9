#pragma once
// Archive files for the conversion tests: real database files made through
// the database layer, in the archive's version-4 and version-5 layouts.

#include <QString>
#include <QVariant>
#include <vector>

namespace conversion::test {

QString v4Password();
QString v5Password();
QString tvPassword();

struct Row {
  bool isFolder = false;
  QVariant notes;
  QVariant word6, word7, word8;
  QVariant content;  // only where the file has Content
};

// A main database with the version-4 layout of Folders (Word6-Word8, no
// Page, Width, Height, Content) keyed with password, holding rows.
QString makeVersion4(const QString& path, const QString& password,
                     const std::vector<Row>& rows = {});
// A main database from the version-5 template, rekeyed to password when it
// differs, holding rows.
QString makeVersion5(const QString& path, const QString& password,
                     const std::vector<Row>& rows = {});
// A database keyed with password holding no table at all.
QString makeEmptyDatabase(const QString& path, const QString& password);

// Folders' rows in ID order, read through the layer with password; fields
// the table lacks read as Null.
struct StoredRow {
  QVariant notes, word6, word7, word8, content, page, width, height;
};
std::vector<StoredRow> readRows(const QString& path, const QString& password);
QStringList folderFields(const QString& path, const QString& password);

// The file's bytes, to tell that nothing changed.
QByteArray fileBytes(const QString& path);

// Runs one SQL statement on the file through SQLite itself, past the layer.
void rawSql(const QString& path, const QString& sql);

}  // namespace conversion::test
