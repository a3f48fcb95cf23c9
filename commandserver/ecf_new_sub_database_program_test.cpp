// Two real programs in hidden command mode on one archive, each with its
// own settings, runtime and temporary folders and its own client through
// the real channel, while a third (sqlite3) holds the archive's only sub
// database with room: both import a page at the same moment, so both make a
// new sub database at once, round after round. Whichever comes first, each
// import answers with its document's id, every document's picture lies in
// the file its Databases row names, and no file is set aside.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>

#include "commandserver/ecf_two_programs_fixture.h"
#include "database/dao_session.h"
#include "database/sub_database.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

constexpr int kRounds = 8;
// A sub database of this size takes no new document.
constexpr qint64 kFull = 671088640;
// Both programs give up a write after this long, as in the field.
const QString kWriteWaitMs = QStringLiteral("5000");

class EcfNewSubDatabase : public ecftest::TwoProgramsArchiveTest {
 protected:
  void SetUp() override {
    DeleteArchiveTest::SetUp();
    inbox = addFolder("Inbox");
    addDocument("Target", inbox, 1);  // sub database 1, the only one
    DAOImpl::DBClosePicbase();
    g_dbMain.execute("DELETE FROM Databases WHERE ID = 2");
    ASSERT_TRUE(QFile::remove(subPath(2)));
    DAOImpl::DBClose();
    page = testsupport::makeScratchDir("new-sub-files") + "/single0.tif";
    // 600 x 800 grey noise, uncompressed.
    QImage noise(600, 800, QImage::Format_Grayscale8);
    QRandomGenerator random(20240517);
    for (int y = 0; y < noise.height(); ++y) {
      uchar* line = noise.scanLine(y);
      for (int x = 0; x < noise.width(); ++x) line[x] = uchar(random.bounded(256));
    }
    imaging::ImageHolder holder;
    holder.setImage(imaging::ImageBuffer::fromQImage(noise));
    ASSERT_EQ(holder.ImgSave(page, imaging::kFormatTiffFile, 8, 0, 0), 0);
    const QList<QPair<QString, QString>> wait{{"SORTAVO_WRITE_WAIT_MS", kWriteWaitMs}};
    ASSERT_NO_FATAL_FAILURE(startPrograms(wait, wait));
  }

  // Every sub database but the held one is made full, so that both
  // programs must make a new one.
  void fillMadeSubDatabases() {
    for (const QFileInfo& file : QDir(folder_).entryInfoList({"*.pdb"}, QDir::Files)) {
      if (file.absoluteFilePath() == subPath(1) || file.size() >= kFull) continue;
      growSparse(file.absoluteFilePath(), kFull);
    }
  }

  // Documents whose picture is not in the file their Databases row names,
  // each with where it was looked for.
  QStringList misfiled() {
    QStringList out;
    dao::Database db = dao::Database::open(main_, false, true, storetest::version5());
    dao::Recordset rs = db.openRecordset(
        "SELECT f.ID, f.DatabaseID, d.Database FROM Folders f LEFT JOIN Databases d ON "
        "d.ID = f.DatabaseID WHERE NOT f.IsFolder");
    for (; !rs.eof(); rs.moveNext()) {
      const qint32 id = rs.field(0).value().toInt();
      const qint32 sub = rs.field(1).value().toInt();
      const QString file = archive::subDatabaseFile(main_, sub, rs.field(2).value().toString());
      qint64 length = -1;
      try {
        dao::Database pictures = dao::Database::open(file, false, true, storetest::version5());
        dao::Recordset p =
            pictures.openRecordset("SELECT length(Picture) FROM Pictures WHERE ID = ?1", {id});
        if (!p.eof()) length = p.field(0).value().toLongLong();
      } catch (const dao::DaoError& e) {
        out << QStringLiteral("%1: %2 cannot be read (%3)").arg(id).arg(file).arg(e.number());
        continue;
      }
      if (length <= 0) out << QStringLiteral("%1: no picture in %2").arg(id).arg(file);
    }
    return out;
  }

  qint32 inbox = 0;
  QString page;
};

TEST_F(EcfNewSubDatabase, TwoProgramsMakingOneAtOnceFileEveryPictureWhereItsRowSays) {
  testsupport::OtherProgramHold third(subPath(1), testsupport::OtherProgramHold::Hold::Exclusive);
  ASSERT_TRUE(third.held()) << third.output().toStdString();
  const QString import = "[43](\\Inbox\\)(" + page + ")";
  QStringList answers;
  for (int r = 0; r < kRounds; ++r) {
    SCOPED_TRACE(r);
    fillMadeSubDatabases();
    ecftest::send(*firstClient, import);
    ecftest::send(*secondClient, import);
    const QString a = ecftest::nextReply(*firstClient);
    const QString b = ecftest::nextReply(*secondClient);
    answers << QStringLiteral("round %1: %2 %3").arg(r).arg(a, b);
    for (const QString& answer : {a, b}) {
      EXPECT_TRUE(answer.startsWith("<NUM>") && answer.mid(5).toInt() > 0)
          << answer.toStdString() << "\n"
          << first->log().right(2000).toStdString() << "\n"
          << second->log().right(2000).toStdString();
    }
  }
  ASSERT_TRUE(third.release()) << third.output().toStdString();
  // Both programs made new ones, and filed into them.
  EXPECT_GE(first->log().count("Creating new sub database"), 1);
  EXPECT_GE(second->log().count("Creating new sub database"), 1);
  EXPECT_EQ(value("SELECT COUNT(*) FROM Folders WHERE Parent = ?1", {inbox}),
            QString::number(1 + 2 * kRounds))
      << answers.join("\n").toStdString();
  EXPECT_EQ(misfiled().join("\n").toStdString(), "");
  EXPECT_EQ(QDir(folder_).entryList({"*.deleted*"}, QDir::Files).join(" ").toStdString(), "");
  EXPECT_EQ(unnamedPictures(), 0);
}

}  // namespace
