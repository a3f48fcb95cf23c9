/*
 * Builds an archive on disk, a main database and two sub databases, and returns the ids a merge
 * test needs. FOLDERS rows go to the main database and picture bytes to a sub database under the
 * same id. One counter numbers the rows in order of insertion, so the same count gives the same
 * ids, names and bytes.
 */
#include "editing/merge_test_archive.h"

#include <QVariant>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/document_kind.h"
#include "database/sub_database.h"
#include "platform/dao/database.h"

namespace mergetest {

QString MergeArchiveConnect() { return archive::connectString(archive::PasswordRole::Version5); }

MergeArchive BuildMergeArchive(const QString& dir, int rows) {
  MergeArchive a;
  a.mainPath = dir + "/Merge.dat";
  archive::writeTemplate(archive::Template::Folders, a.mainPath);
  dao::Database main = dao::Database::open(a.mainPath, false, false, MergeArchiveConnect());
  QList<dao::Database> subs;
  for (int s = 1; s <= 2; ++s) {
    const QString path = archive::subDatabasePath(a.mainPath, s);
    archive::writeTemplate(archive::Template::Pictures, path);
    main.execute("INSERT INTO DATABASES (ID, [DATABASE]) VALUES (?1, ?2)", {s, path});
    subs << dao::Database::open(path, false, false, MergeArchiveConnect());
    subs.back().beginTrans();
  }
  main.beginTrans();
  qint32 next = 0;
  auto row = [&](const QString& name, qint32 parent, bool isFolder, const QVariant& t1, int page, int sub) {
    const qint32 id = ++next;
    main.execute("INSERT INTO FOLDERS (ID, PARENT, ISFOLDER, NAME, TEMPLATE1, PAGE, DATABASEID, WIDTH, HEIGHT) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                 {id, parent > 0 ? QVariant(parent) : QVariant(), isFolder, name, t1, page,
                  isFolder ? QVariant() : QVariant(sub), isFolder ? 0 : 1700, isFolder ? 0 : 2200});
    if (!isFolder) {
      // The id in front keeps the pictures distinct where fill and length alone might repeat. Id
      // 100 gives "100:" and 203 bytes of value 100.
      QByteArray bytes = QByteArray::number(id) + ':' + QByteArray(200 + id % 97, char(id % 251));
      subs[sub - 1].execute("INSERT INTO PICTURES (ID, PICTURE) VALUES (?1, ?2)", {id, bytes});
    }
    return id;
  };
  auto document = [&](const QString& name, qint32 parent, int pages, QList<qint32>* ids) {
    qint32 head = 0;
    for (int k = 1; k <= pages; ++k) {
      const QString pageName = QString("%1 - %2").arg(name).arg(k, 2, 10, QLatin1Char('0'));
      QVariant t1;
      if (pages > 1) t1 = k == 1 ? archive::multipageHeadTemplate(pageName) : archive::multipageFollowTemplate(head);
      // next + 1 is the id this row will get, so odd ids go to sub database 2 and even ids to 1,
      // and neighbouring pages alternate.
      const qint32 id = row(k == 1 ? name : pageName, parent, false, t1, k, 1 + (next + 1) % 2);
      if (k == 1) head = id;
      if (ids) *ids << id;
    }
    return head;
  };
  a.folder = row("Merge", 0, true, {}, 0, 0);
  for (int d = 0; a.rows.size() < rows; ++d) {
    // The last document is cut to the rows left. With rows = 10, documents 0 to 3 take 2, 1, 1 and
    // 1, and document 4 would have 6 pages but gets 5.
    const int pages = std::min<int>(d % 4 == 0 ? 2 + d % 7 : 1, int(rows - a.rows.size()));
    const qint32 head = document(QString("Doc %1").arg(d), a.folder, pages, &a.rows);
    a.documents << head;
    if (pages > 1) a.multipageHeads << head;
  }
  const qint32 keep = row("Keep", 0, true, {}, 0, 0);
  for (int d = 0; d < 5; ++d) document(QString("Kept %1").arg(d), keep, d % 2 ? 3 : 1, nullptr);
  main.commitTrans();
  for (dao::Database& s : subs) s.commitTrans();
  return a;
}

}  // namespace mergetest
