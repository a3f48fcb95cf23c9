/*
 * Builds and inspects the archives the delete tests work on: a main database with two sub
 * databases, filled with documents whose picture bytes are derived from their row ids, so a
 * picture that was lost or mixed up shows. Further helpers make deletes fail through triggers, or
 * put a foreign file in a sub database's place.
 */
#include "editing/delete_test_archive.h"

#include <QFile>

#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/document_kind.h"
#include "database/sub_database.h"
#include "editing/raw_sql_for_tests.h"
#include "foundations/program_state/database_globals.h"

namespace deletetest {

void DeleteArchiveTest::SetUp() {
  storetest::ArchiveTest::SetUp();
  openArchive();
  makeSub(1);
  makeSub(2);
}

QString DeleteArchiveTest::subPath(qint32 sub) const { return archive::subDatabasePath(main_, sub); }

QByteArray DeleteArchiveTest::pictureOf(qint32 id) { return QByteArray("picture of ") + QByteArray::number(id); }

QList<qint32> DeleteArchiveTest::addDocument(const QString& name, qint32 parent, int pages,
                                             const QList<qint32>& subs) {
  QList<qint32> ids;
  for (int k = 1; k <= pages; ++k) {
    // The sub databases take turns: with {1, 2}, pages 1, 2, 3 go to 1, 2, 1. The list must not be
    // empty, as its size is the divisor.
    const qint32 sub = subs[(k - 1) % subs.size()];
    const QString pageName = pages > 1 ? QStringLiteral("%1 - %2").arg(name).arg(k, 2, 10, QLatin1Char('0')) : name;
    QVariant template1;
    // A follow-up page names the head's row id, so page 1 has to be stored first. The head's row
    // keeps the plain name; "Two - 01" stands only in its template.
    if (pages > 1) template1 = k == 1 ? archive::multipageHeadTemplate(pageName) : archive::multipageFollowTemplate(ids[0]);
    const qint32 id = addRow(k == 1 ? name : pageName, parent, false, template1, sub);
    g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PAGE = ?1 WHERE ID = ?2"), {k, id});
    putPicture(subPath(sub), id, pictureOf(id));
    ids << id;
  }
  return ids;
}

bool DeleteArchiveTest::hasRow(qint32 id) {
  return rowCount(QStringLiteral("SELECT ID FROM FOLDERS WHERE ID = ?1"), {id}) == 1;
}

QVariant DeleteArchiveTest::pictureIn(qint32 sub, qint32 id) { return readPicture(subPath(sub), id); }

qint32 DeleteArchiveTest::pageOf(qint32 id) { return field(id, QStringLiteral("PAGE")).toInt(); }

QVariant DeleteArchiveTest::field(qint32 id, const QString& name) {
  dao::Recordset rs = g_dbMain.openRecordset(QStringLiteral("SELECT * FROM FOLDERS WHERE ID = ?1"), {id});
  // A missing row gives an invalid QVariant, which pageOf turns into 0.
  return rs.eof() ? QVariant() : rs.value(name);
}

namespace {

// A trigger's "DAO-<number> text" comes out of the layer as that error.
const QString kDiskFull = QStringLiteral("BEGIN SELECT RAISE(ABORT, 'DAO-3026 disk full'); END");

}  // namespace

// The trigger fires for each row about to go, so a delete that matches no row still succeeds.
void DeleteArchiveTest::refusePictureDeletes(qint32 sub) {
  DAOImpl::DBClosePicbase();
  editingtest::RawSql(subPath(sub), QStringLiteral("CREATE TRIGGER full BEFORE DELETE ON PICTURES ") + kDiskFull);
}

QString DeleteArchiveTest::keepApart(qint32 sub) {
  DAOImpl::DBClosePicbase();
  const QString kept = QStringLiteral("%1/Scan_kept%2.pdb").arg(folder_).arg(sub);
  // The file must be moved before the template is written, since both use the same derived path.
  EXPECT_TRUE(QFile::rename(subPath(sub), kept));
  g_dbMain.execute(QStringLiteral("UPDATE DATABASES SET DATABASE = ?1 WHERE ID = ?2"), {kept, sub});
  archive::writeTemplate(archive::Template::Pictures, subPath(sub));
  // The moved file supplies the ids, so every stray picture has a genuine counterpart with
  // different bytes.
  dao::Database own = dao::Database::open(kept, false, true, storetest::version5());
  dao::Recordset ids = own.openRecordset(QStringLiteral("SELECT ID FROM PICTURES"));
  for (; !ids.eof(); ids.moveNext()) {
    const qint32 id = ids.value(QStringLiteral("ID")).toInt();
    putPicture(subPath(sub), id, strayPictureOf(id));
  }
  return kept;
}

QByteArray DeleteArchiveTest::strayPictureOf(qint32 id) { return QByteArray("stray picture of ") + QByteArray::number(id); }

void DeleteArchiveTest::refuseRowDeletes() {
  editingtest::RawSql(main_, QStringLiteral("CREATE TRIGGER full BEFORE DELETE ON FOLDERS ") + kDiskFull);
}

}  // namespace deletetest
