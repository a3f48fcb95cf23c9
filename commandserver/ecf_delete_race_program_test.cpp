// Two real programs in hidden command mode on one archive, each with its
// own settings, runtime and temporary folders and its own client through
// the real channel: the first deletes a filled folder ([72]) while the
// second moves documents into it ([21]). Which of them comes first is left
// to the machine; whichever it was, no row may be left whose Parent names
// a folder that is gone, and every moved document is either gone with the
// folder (its pictures too) or lies, whole, where the answer says.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <string>

#include "commandserver/ecf_two_programs_fixture.h"
#include "database/dao_session.h"
#include "editing/archive_invariants.h"
#include "editing/delete_test_archive.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace {

constexpr int kRounds = 5;
constexpr int kDocumentsPerFolder = 36;  // a third of them two pages long
constexpr int kMovedPerRound = 3;
// How long after the deletion was sent the moves are sent, by round: from
// before the deletion begins to after it ended on a quiet machine.
constexpr int kDelaysMs[kRounds] = {0, 25, 50, 100, 400};

class EcfDeleteRace : public ecftest::TwoProgramsArchiveTest {
 protected:
  void SetUp() override {
    DeleteArchiveTest::SetUp();
    safe = addFolder("Safe");
    for (int r = 0; r < kRounds; ++r) {
      doomed[r] = addFolder(QStringLiteral("Doomed%1").arg(r));
      for (int k = 0; k < kDocumentsPerFolder; ++k)
        filed << addDocument(QStringLiteral("D%1-%2").arg(r).arg(k), doomed[r], k % 3 == 0 ? 2 : 1,
                             {1 + k % 2, 2 - k % 2});
      for (int k = 0; k < kMovedPerRound; ++k) {
        const QList<qint32> rows = addDocument(QStringLiteral("M%1-%2").arg(r).arg(k), safe, k == 0 ? 2 : 1, {2, 1});
        moving[r] << rows;
      }
    }
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    before = archivecheck::Take(main_);
    ASSERT_NO_FATAL_FAILURE(startPrograms());
  }

  qint32 safe = 0;
  qint32 doomed[kRounds] = {};
  QList<QList<qint32>> moving[kRounds];  // the documents moved, each by its rows
  QList<qint32> filed;  // the rows of the folders to delete
  archivecheck::Snapshot before;
};

TEST_F(EcfDeleteRace, MovesIntoAFolderAnotherProgramDeletesEndInItOrAreRefused) {
  QStringList seen;  // what happened to each moved document, for the failure text
  QSet<qint32> changeable;
  for (int r = 0; r < kRounds; ++r) {
    SCOPED_TRACE(r);
    const QString path = QStringLiteral("\\Doomed%1\\").arg(r);
    QElapsedTimer clock;
    clock.start();
    ecftest::send(*firstClient, QStringLiteral("[72](%1)").arg(doomed[r]));
    QThread::msleep(kDelaysMs[r]);
    QStringList moved;
    for (const QList<qint32>& doc : moving[r])
      moved << ecftest::reply(*secondClient,
                              QStringLiteral("[21](%1)(%2)(0)").arg(doc[0]).arg(path));
    const qint64 movedAt = clock.elapsed();
    const QString deleted = ecftest::nextReply(*firstClient, 120000);
    seen << QStringLiteral("round %1: moves answered after %2 ms, [72] %3 after %4 ms")
                .arg(r).arg(movedAt).arg(deleted).arg(clock.elapsed());
    EXPECT_EQ(deleted, "<BOOL>1");
    EXPECT_EQ(value("SELECT ID FROM Folders WHERE ID = ?1", {doomed[r]}), "<none>");
    for (int k = 0; k < moving[r].size(); ++k) {
      const qint32 id = moving[r][k][0];
      const QString parent = value("SELECT Parent FROM Folders WHERE ID = ?1", {id});
      seen << QStringLiteral("round %1: [21](%2) %3, Parent %4").arg(r).arg(id).arg(moved[k], parent);
      if (moved[k] == "<BOOL>1") {
        // Moved in before the deletion's last look, it went with the
        // folder; moved after it, the path made a new folder of that name.
        if (parent == "<none>") {
          for (qint32 row : moving[r][k]) {
            EXPECT_EQ(value("SELECT ID FROM Folders WHERE ID = ?1", {row}), "<none>") << row;
            for (int sub : {1, 2}) EXPECT_EQ(pictureIn(sub, row).toString(), "<no row>") << row;
          }
        } else {
          EXPECT_EQ(value("SELECT Name FROM Folders WHERE ID = ?1 AND IsFolder", {parent.toInt()}),
                    QStringLiteral("Doomed%1").arg(r))
              << id;
        }
      } else {
        // Refused: the folder it was found under was gone at the move's write.
        EXPECT_EQ(moved[k], "<ERR>31") << id;
        EXPECT_EQ(parent.toInt(), safe) << id;
      }
    }
    changeable.insert(doomed[r]);
    for (const QList<qint32>& doc : moving[r])
      for (qint32 id : doc) changeable.insert(id);
  }
  // Every row of the deleted folders may be gone; rows made since (the
  // folders the paths made again) may be anything but broken.
  for (qint32 id : filed) changeable.insert(id);
  {
    dao::Database db = dao::Database::open(main_, false, true, storetest::version5());
    dao::Recordset rs = db.openRecordset("SELECT ID FROM Folders");
    for (; !rs.eof(); rs.moveNext())
      if (!before.rows.contains(rs.field(0).value().toInt())) changeable.insert(rs.field(0).value().toInt());
  }
  EXPECT_EQ(archivecheck::Check(main_, before, changeable).join("\n").toStdString(), "") << seen.join("\n").toStdString();
  EXPECT_EQ(lostRows(), "0") << seen.join("\n").toStdString();
  // Each document of the deleted folders went, pictures and all.
  for (qint32 id : filed) {
    EXPECT_EQ(value("SELECT ID FROM Folders WHERE ID = ?1", {id}), "<none>") << id;
    for (int sub : {1, 2}) EXPECT_EQ(pictureIn(sub, id).toString(), "<no row>") << id;
  }
  std::printf("%s\nthe deletion looked again %lld times\n", qPrintable(seen.join("\n")),
              qlonglong(first->log().count("received new contents while it was deleted")));
}

}  // namespace
