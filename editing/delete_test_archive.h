#pragma once
// For the delete tests: documents with distinct pictures in a real archive
// (database/test_archive.h), single and multipage, over several sub
// databases.

#include <QList>
#include <QString>

#include "database/test_archive.h"

namespace deletetest {

class DeleteArchiveTest : public storetest::ArchiveTest {
 protected:
  void SetUp() override;

  // A document of `pages` pages under parent; page k's picture lies in
  // sub database subs[(k-1) % subs.size()]. Returns the row ids by page.
  QList<qint32> addDocument(const QString& name, qint32 parent, int pages, const QList<qint32>& subs = {1});
  qint32 addFolder(const QString& name, qint32 parent = 0) { return addRow(name, parent, true); }
  // The picture bytes given to row id.
  static QByteArray pictureOf(qint32 id);
  bool hasRow(qint32 id);
  // The picture of row id in sub database sub: its bytes, or "<no row>".
  QVariant pictureIn(qint32 sub, qint32 id);
  QString subPath(qint32 sub) const;
  qint32 pageOf(qint32 id);
  QVariant field(qint32 id, const QString& name);
  // Every delete of a picture in sub database sub fails as on a full disk
  // (the layer's 3026, "Not enough space on disk."); of a Folders row, with
  // rows, as well.
  void refusePictureDeletes(qint32 sub);
  void refuseRowDeletes();
  // Sub database sub's file moves to another name beside the main database,
  // its Databases row naming it, and another archive's sub database takes
  // its derived name, with pictures of its own under the same ids
  // (strayPictureOf). Returns the moved file's path.
  QString keepApart(qint32 sub);
  static QByteArray strayPictureOf(qint32 id);
};

}  // namespace deletetest
