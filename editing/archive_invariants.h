#pragma once
// For tests that kill or break an operation on an archive (deleting,
// merging): what must hold afterwards, read from the files themselves
// through the database layer (which recovers a hot journal first).
//   - every database file passes SQLite's integrity check;
//   - no Folders row names a Parent that is gone;
//   - every "MC" row has its "MP" head, and a document's pages run 1..n;
//   - every document row has its picture, bytes as they were;
//   - every row outside `changeable` is there and unchanged.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace archivecheck {

struct Snapshot {
  QHash<qint32, QVariantList> rows;         // every Folders row's fields
  QHash<qint32, QByteArray> pictures;       // document id -> picture bytes
};

// Reads every row and picture of the archive whose main database is at mainPath.
Snapshot Take(const QString& mainPath);

// What does not hold; empty when everything does. Rows in `changeable` may
// be gone or changed (what the operation was asked to touch), but a row
// still there must still have its picture unchanged.
QStringList Check(const QString& mainPath, const Snapshot& before, const QSet<qint32>& changeable);

}  // namespace archivecheck
