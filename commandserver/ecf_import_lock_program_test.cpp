// Two real programs in hidden command mode on one archive, each with its
// own settings, runtime and temporary folders and its own client through
// the real channel. The first imports large files ([43]) while the second
// keeps renaming a document ([25]): renames go through while the import
// runs, not only after it, and each import is whole. Then the second
// deletes ([72]) the folder the first is importing into: the import is
// refused as a move into a deleted folder is, no row is left that names
// the folder, and no picture of the refused file stays in a sub database.
// Last, one program imports while sqlite3 holds only the main database,
// past the program's wait: the import is refused, and its pictures go.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <memory>
#include <optional>

#include "commandserver/ecf_two_programs_fixture.h"
#include "database/dao_session.h"
#include "editing/archive_invariants.h"
#include "editing/delete_test_archive.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

// The second program's write bound, a guard against a hang only: a short
// write of the first program (a commit on a busy disk) may take seconds,
// and must not make the second give up. Whether the import keeps the second
// out for its whole run shows in how many renames go through meanwhile.
constexpr int kSecondWaitMs = testsupport::hangGuardMs(120000);

class EcfImportLock : public ecftest::TwoProgramsArchiveTest {
 protected:
  void SetUp() override {
    DeleteArchiveTest::SetUp();
    inbox = addFolder("Inbox");
    doomed = addFolder("Doomed");
    doomedPages = addFolder("DoomedPages");
    target = addDocument("Target", inbox, 1)[0];
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    files = testsupport::makeScratchDir("import-lock-files");

    ASSERT_NO_FATAL_FAILURE(
        startPrograms({{"SORTAVO_WRITE_WAIT_MS", QString::number(kSecondWaitMs)}}));
    before = archivecheck::Take(main_);
  }
  // A stored file of `megabytes`, cheap to make: a header, then a hole.
  QString storedFile(const QString& name, int megabytes) {
    QFile f(files + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 a large document\n");
    EXPECT_TRUE(f.resize(qint64(megabytes) << 20));
    return f.fileName();
  }
  // A colour photograph of 7000 x 5000 pixels (35 megapixels).
  QString largePhoto(const QString& name) {
    QImage picture(7000, 5000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < picture.width(); ++x) line[x] = qRgb(x / 28, y / 20, (x + y) / 48);
    }
    imaging::ImageHolder holder;
    holder.setImage(imaging::ImageBuffer::fromQImage(picture));
    const QString path = files + "/" + name;
    EXPECT_EQ(holder.ImgSave(path, imaging::kFormatJpegFile, 24, 75, 0), 0);
    return path;
  }

  // A TIFF of `pages` grey pages of 4000 x 3000 pixels.
  QString largeTiff(const QString& name, int pages) {
    const QString path = files + "/" + name;
    for (int p = 0; p < pages; ++p) {
      QImage page(4000, 3000, QImage::Format_Grayscale8);
      for (int y = 0; y < page.height(); ++y) {
        uchar* line = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x) line[x] = uchar(x / 16 + y / 12 + p * 30);
      }
      imaging::ImageHolder holder;
      holder.setImage(imaging::ImageBuffer::fromQImage(page));
      EXPECT_EQ(holder.ImgSave(path, imaging::kFormatTiffFile, 8, 0, 1), 0);
    }
    return path;
  }

  // The last Folders number taken, written or not.
  qint64 folderNumbers() {
    return value("SELECT seq FROM sqlite_sequence WHERE lower(name) = 'folders'").toLongLong();
  }

  qint32 inbox = 0, doomed = 0, doomedPages = 0, target = 0;
  QString files;
  archivecheck::Snapshot before;
};

TEST_F(EcfImportLock, TheOtherProgramWritesWhileLargeFilesAreImported) {
  QSet<qint32> changeable{target};
  QStringList seen;
  int renames = 0;
  for (const QString& file : {storedFile("large.pdf", 100), largePhoto("large.jpg")}) {
    SCOPED_TRACE(file.toStdString());
    const QString name = QFileInfo(file).fileName();
    QElapsedTimer clock;
    clock.start();
    ecftest::send(*firstClient, "[43](\\Inbox\\)(" + file + ")");
    std::optional<QString> imported;
    int during = 0;
    qint64 longest = 0;
    // Renames one after another until the import answers.
    while (!(imported = firstClient->waitLine("<", 10)) && clock.elapsed() < 240000) {
      QElapsedTimer one;
      one.start();
      const QString answer = ecftest::reply(
          *secondClient, QStringLiteral("[25](%1)(Renamed %2)").arg(target).arg(++renames));
      longest = std::max(longest, one.elapsed());
      EXPECT_EQ(answer, "<BOOL>1") << "rename " << renames << " after " << clock.elapsed() << " ms";
      ++during;
      QThread::msleep(20);
    }
    const qint64 took = clock.elapsed();
    ASSERT_TRUE(imported.has_value()) << first->log().right(3000).toStdString();
    ASSERT_TRUE(imported->startsWith("NUM>")) << imported->toStdString();
    const qint32 id = imported->mid(4).toInt();
    ASSERT_GT(id, 0);
    changeable << id;
    seen << QStringLiteral("%1: imported in %2 ms, %3 renames meanwhile, the longest %4 ms")
                .arg(name).arg(took).arg(during).arg(longest);
    // The other program wrote while the import ran.
    EXPECT_GE(during, 2) << seen.join("\n").toStdString();
    // The import is whole: its row in the folder, its picture in full.
    EXPECT_EQ(value("SELECT Parent FROM Folders WHERE ID = ?1", {id}), QString::number(inbox));
    const QString sub = value("SELECT DatabaseID FROM Folders WHERE ID = ?1", {id});
    dao::Database pictures = dao::Database::open(subPath(sub.toInt()), false, true, storetest::version5());
    dao::Recordset rs = pictures.openRecordset("SELECT length(Picture) FROM Pictures WHERE ID = ?1", {id});
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.field(0).value().toLongLong(), QFileInfo(file).size()) << name.toStdString();
  }
  EXPECT_EQ(value("SELECT Name FROM Folders WHERE ID = ?1", {target}), QStringLiteral("Renamed %1").arg(renames));
  EXPECT_EQ(archivecheck::Check(main_, before, changeable).join("\n").toStdString(), "");
  EXPECT_EQ(lostRows(), "0");
  std::printf("%s\n", qPrintable(seen.join("\n")));
}

TEST_F(EcfImportLock, AFolderTheOtherProgramDeletesRefusesTheImportIntoIt) {
  const QString pages = largeTiff("pages.tif", 8);
  // The sub database the imports write into: while a third program holds
  // it, no picture can be written, so the folder is surely deleted after
  // the import began and before its pictures and rows are written, however
  // slow the machine is.
  const QString sub =
      subPath(value("SELECT DatabaseID FROM Folders WHERE ID = ?1", {target}).toInt());
  const struct {
    const char* name;
    QString file;
    QString path;
    qint32 folder;
  } cases[] = {
      {"a large stored file", storedFile("large.pdf", 100), "\\Doomed\\", doomed},
      // Its rows come after all eight pages' pictures.
      {"eight pages", pages, "\\DoomedPages\\", doomedPages},
  };
  QSet<qint32> changeable;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString rows = value("SELECT COUNT(*) FROM Folders");
    const qint64 unnamed = unnamedPictures();
    const int removals = first->log().count("Removed the pictures");
    testsupport::OtherProgramHold third(sub, testsupport::OtherProgramHold::Hold::Write);
    ASSERT_TRUE(third.held()) << third.output().toStdString();
    const qint64 numbered = folderNumbers();
    ecftest::send(*firstClient, "[43](" + c.path + ")(" + c.file + ")");
    // The first program has begun the file and taken its number: the last
    // write of the main database before its pictures, which wait for the
    // held sub database. The deletion then meets no write of the first.
    QDeadlineTimer begun(ecftest::kReplyMs);
    while (folderNumbers() <= numbered && !begun.hasExpired()) QThread::msleep(10);
    ASSERT_GT(folderNumbers(), numbered) << first->log().right(3000).toStdString();
    ASSERT_TRUE(first->log().contains("Import file '" + c.file + "' as"))
        << first->log().right(3000).toStdString();
    EXPECT_EQ(ecftest::reply(*secondClient, QStringLiteral("[72](%1)").arg(c.folder)), "<BOOL>1");
    ASSERT_TRUE(third.release()) << third.output().toStdString();
    const QString imported = ecftest::nextReply(*firstClient, 240000);
    EXPECT_EQ(imported, "<ERR>31") << first->log().right(3000).toStdString();
    EXPECT_TRUE(first->log().contains("The destination folder no longer exists."));
    // The pictures were written, and taken back.
    EXPECT_EQ(first->log().count("Removed the pictures"), removals + 1)
        << first->log().right(3000).toStdString();
    EXPECT_EQ(value("SELECT ID FROM Folders WHERE ID = ?1", {c.folder}), "<none>");
    // No document was filed: the archive lost the folder and nothing else,
    // and no picture of the file stays behind.
    EXPECT_EQ(value("SELECT COUNT(*) FROM Folders"), QString::number(rows.toInt() - 1));
    EXPECT_EQ(unnamedPictures(), unnamed) << first->log().right(3000).toStdString();
    changeable << c.folder;
  }
  EXPECT_EQ(lostRows(), "0");
  EXPECT_EQ(archivecheck::Check(main_, before, changeable).join("\n").toStdString(), "");
  // The first program files into a folder that stands as before.
  EXPECT_TRUE(ecftest::reply(*firstClient, "[43](\\Inbox\\)(" + storedFile("small.pdf", 1) + ")")
                  .startsWith("<NUM>"));
}

// The program alone, giving up a write after a few seconds, and another
// program (sqlite3) that holds the main database whole (BEGIN EXCLUSIVE)
// from the moment the first page of a multipage file is being stored until
// the import has answered: the next page's number cannot be taken, so the
// import is refused (<NUM>-1) and nothing of the file is filed. The first
// page's picture, in a sub database no one holds, is taken back at once,
// though the main database cannot even be read; and the folder read again
// afterwards says why it could not be read, nothing more.
class EcfImportMainHeld : public ecftest::TwoProgramsArchiveTest {
 protected:
  static constexpr int kWaitMs = 6000;
  void SetUp() override {
    DeleteArchiveTest::SetUp();
    inbox = addFolder("Inbox");
    addDocument("Target", inbox, 1);  // the sub database the import writes into
    sub = subPath(1);
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    first = std::make_unique<ecftest::Program>(
        ecftest::programOf(firstUser, {{"SORTAVO_WRITE_WAIT_MS", QString::number(kWaitMs)}}));
    ASSERT_TRUE(first->log().contains("ECF: Initialized: listening..."))
        << first->log().toStdString();
    firstClient = ecftest::lineClient(firstUser);
    ASSERT_TRUE(firstClient->started());
    ASSERT_EQ(ecftest::reply(*firstClient, "[9](" + main_ + ")"), "<BOOL>1");
  }
  qint32 inbox = 0;
  QString sub;
};

TEST_F(EcfImportMainHeld, AnImportRefusedForTheHeldMainDatabaseTakesItsPicturesBack) {
  const QString pages = testsupport::makeScratchDir("import-held-files") + "/pages.tif";
  for (int p = 0; p < 3; ++p) {
    imaging::ImageHolder holder;
    holder.ImgCreate(800 + 16 * p, 600, 8);
    ASSERT_EQ(holder.ImgSave(pages, imaging::kFormatTiffFile, 8, 0, 1), 0);
  }
  const QString rows = value("SELECT COUNT(*) FROM Folders");
  const qint64 unnamed = unnamedPictures();
  // The first page's picture waits for this hold of its sub database, so
  // that the main database is surely taken after the page's number and
  // before the next one's, however slow the machine is.
  auto subHold = std::make_unique<testsupport::OtherProgramHold>(
      sub, testsupport::OtherProgramHold::Hold::Write);
  ASSERT_TRUE(subHold->held()) << subHold->output().toStdString();
  ecftest::send(*firstClient, "[43](\\Inbox\\)(" + pages + ")");
  QElapsedTimer clock;
  clock.start();
  const QString storing = "Import file '" + pages + "' as";
  const auto pageBeingStored = [&] {
    const QString log = first->log();
    const qsizetype at = log.indexOf(storing);
    return at >= 0 && log.indexOf("Save image [", at) >= 0;
  };
  while (!pageBeingStored() && clock.elapsed() < ecftest::kReplyMs) QThread::msleep(10);
  ASSERT_TRUE(pageBeingStored()) << first->log().right(3000).toStdString();
  testsupport::OtherProgramHold mainHold(main_, testsupport::OtherProgramHold::Hold::Exclusive);
  ASSERT_TRUE(mainHold.held()) << mainHold.output().toStdString();
  ASSERT_TRUE(subHold->release()) << subHold->output().toStdString();
  subHold.reset();
  const QString imported = ecftest::nextReply(*firstClient, 240000);
  ASSERT_TRUE(mainHold.release()) << mainHold.output().toStdString();
  const QString log = first->log();
  EXPECT_EQ(imported, "<NUM>-1") << log.right(3000).toStdString();
  EXPECT_TRUE(log.contains("Could not update; currently locked. (3218)"))
      << log.right(3000).toStdString();
  EXPECT_EQ(log.count("Removed the pictures"), 1) << log.right(3000).toStdString();
  EXPECT_FALSE(log.contains("until the database is compacted")) << log.right(3000).toStdString();
  EXPECT_FALSE(log.contains("(91)")) << log.right(3000).toStdString();
  EXPECT_EQ(value("SELECT COUNT(*) FROM Folders"), rows);
  EXPECT_EQ(unnamedPictures(), unnamed);
  // With the hold over, the same file goes in.
  EXPECT_TRUE(ecftest::reply(*firstClient, "[43](\\Inbox\\)(" + pages + ")").startsWith("<NUM>"));
  EXPECT_EQ(value("SELECT COUNT(*) FROM Folders"), QString::number(rows.toInt() + 3));
}

}  // namespace
