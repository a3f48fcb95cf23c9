#pragma once
// For the merge tests and the benchmark: an archive (a main and two sub
// databases) whose top-level folder "Merge" holds `rows` Folders rows of
// picture and multipage documents, the pages of each multipage document
// spread over both sub databases, every picture distinct. A folder "Keep"
// with a few documents stays aside. The same for the same count.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace mergetest {

struct MergeArchive {
  QString mainPath;
  qint32 folder = 0;           // "Merge"
  QList<qint32> documents;     // its documents, by ID (heads and pictures)
  QList<qint32> rows;          // every row of its documents
  QList<qint32> multipageHeads;
};

MergeArchive BuildMergeArchive(const QString& dir, int rows);

// The connect string the archive is written with.
QString MergeArchiveConnect();

}  // namespace mergetest
