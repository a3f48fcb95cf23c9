// The check driver on real archives: the presets, a document's rows in
// their order, repairs reported only once written, the decode of real and
// damaged pages, cancel.

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "database/archive_templates.h"
#include "dbmaint/c_database.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/frm_progress.h"
#include "dbmaint/globals.h"
#include "dbmaint/list_rows.h"
#include "dbmaint/picture_decode.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

using dbmaint::CDatabase;
using dbmainttest::readText;
using testsupport::MessageBoxAnswerer;

QByteArray encoded(const char* format, int side = 64) {
  QImage image(side, side, QImage::Format_RGB32);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) image.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) & 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

TEST(PictureDecode, GoodPagesDecodeDamagedOnesDoNot) {
  QImage shown;
  EXPECT_EQ(dbmaint::PictureDecode::Decode(encoded("PNG"), &shown), 0);
  EXPECT_EQ(shown.size(), QSize(64, 64));
  EXPECT_EQ(dbmaint::PictureDecode::Decode(encoded("JPEG"), nullptr), 0);
  const struct {
    const char* name;
    QByteArray bytes;
  } bad[] = {{"garbage", QByteArray(500, 'x')},
             {"empty", QByteArray()},
             {"truncated PNG", encoded("PNG").left(100)},
             {"truncated JPEG", encoded("JPEG", 256).left(300)},
             {"truncated TIFF", encoded("TIFF", 256).left(400)}};
  for (const auto& c : bad) EXPECT_NE(dbmaint::PictureDecode::Decode(c.bytes, nullptr), 0) << c.name;
}

class AnalyseTest : public dbmainttest::ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    makeMain("Scan.dat");
    dbmaint::g_sLogFileName = folder_ + "/Scan.log";
    sub1_ = folder_ + "/Scan_1.pdb";
    sub2_ = folder_ + "/Scan_2.pdb";
    makeSub(sub1_);
    makeSub(sub2_);
  }
  void openMain() {
    ASSERT_TRUE(db_.OpenDatabase(db_.ConnectString(main_, mainPassword_), false));
    db_.SetProblemList(&problems_);
  }
  QStringList reported() {
    QStringList rows;
    for (int i = 0; i < problems_.topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = problems_.topLevelItem(i);
      rows << row->text(0) + " " + row->text(1) + " " + dbmaint::ListRows::Tag(row).toString();
    }
    return rows;
  }
  QString sub1_, sub2_;
  CDatabase db_;
  QTreeWidget problems_;
};

TEST_F(AnalyseTest, NormalCheckRepairsAndReportsInOrder) {
  const qint32 ok = addRow("ok", 0, false, 1);
  putPicture(sub1_, ok, encoded("PNG"));
  // No Pictures row in 1, the page in 2; and its folder is gone.
  const qint32 gone = addRow("gone folder", 0, true);
  const qint32 moved = addRow("moved", gone, false, 1);
  putPicture(sub2_, moved, "page");
  run("DELETE FROM Folders WHERE ID = ?1", {gone});
  const qint32 empty = addRow("empty", 0, false, 1);
  putPicture(sub1_, empty, "");
  const qint32 lost = addRow("lost", 0, false, 1);
  const qint32 nosub = addRow("nosub", 0, false, 7);
  openMain();
  MessageBoxAnswerer answerer;
  db_.Analyse(23, 5);
  // Documents by their parent's id; a document's second report is logged
  // but not listed (the first row of an id wins).
  EXPECT_EQ(reported(), QStringList({"empty \\ 128", "lost \\ 8", "nosub \\ 1", "moved  2056"}));
  const QString log = readText(dbmaint::g_sLogFileName);
  const qsizetype relinked = log.indexOf(QString::number(moved) + " [moved] - Bad link: Fixed link to document");
  const qsizetype rooted = log.indexOf(QString::number(moved) + " [\\moved] - Fixed invalid virtual path");
  EXPECT_GE(relinked, 0);
  EXPECT_GT(rooted, relinked);
  EXPECT_EQ(scalar(main_, "SELECT DatabaseID FROM Folders WHERE ID = ?1", {moved}).toInt(), 2);
  EXPECT_TRUE(scalar(main_, "SELECT Parent FROM Folders WHERE ID = ?1", {moved}).isNull());
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_TRUE(db_.m_bShowErrors);
  EXPECT_TRUE(db_.m_bAnalysed);
  EXPECT_TRUE(readText(dbmaint::g_sLogFileName).contains(QString::number(empty) + " - Empty document found searching alternative"));
  (void)ok;
  (void)lost;
  (void)nosub;
}

TEST_F(AnalyseTest, ThoroughCheckDecodesPicturesOnly) {
  const qint32 good = addRow("good", 0, false, 1);
  putPicture(sub1_, good, encoded("JPEG"));
  const qint32 broken = addRow("broken", 0, false, 1);
  putPicture(sub1_, broken, encoded("PNG").left(120));
  const qint32 broken2 = addRow("broken2", 0, false, 1);
  putPicture(sub1_, broken2, QByteArray(300, 'z'));
  const qint32 stored = addRow("stored file", 0, false, 1);
  run("UPDATE Folders SET Template1 = 'DOC' WHERE ID = ?1", {stored});
  putPicture(sub1_, stored, "not an image at all");
  const qint32 multi = addRow("multi", 0, false, 1);
  run("UPDATE Folders SET Template1 = 'MP' WHERE ID = ?1", {multi});
  putPicture(sub1_, multi, "not an image either");
  openMain();
  MessageBoxAnswerer answerer;
  db_.Analyse(63 & ~32, 5);
  EXPECT_EQ(reported(), QStringList({"broken \\ 1024", "broken2 \\ 1024", "multi \\ 1024"}));
  problems_.clear();
  // Version 4: multipage kinds are not decoded.
  db_.Analyse(63 & ~32, 4);
  EXPECT_EQ(reported(), QStringList({"broken \\ 1024", "broken2 \\ 1024"}));
  EXPECT_TRUE(readText(dbmaint::g_sLogFileName).contains(QString::number(broken) + " - Unable to load document"));
}

TEST_F(AnalyseTest, FoldersPresetAndNoErrorsMessage) {
  const qint32 doc = addRow("doc", 0, false, 1);
  putPicture(sub1_, doc, encoded("PNG"));
  openMain();
  {
    MessageBoxAnswerer answerer;
    db_.m_bShowErrors = true;
    db_.Analyse(64, 5);
    EXPECT_TRUE(answerer.boxes().isEmpty());
    EXPECT_TRUE(db_.m_bShowErrors);
  }
  {
    MessageBoxAnswerer answerer;
    db_.Analyse(23, 5);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Information);
    EXPECT_TRUE(readText(dbmaint::g_sLogFileName).contains("No errors found in this database\r\n"));
  }
}

TEST_F(AnalyseTest, CancelEndsAfterTheCurrentDocument) {
  for (int i = 0; i < 20; ++i) addRow("lost " + QString::number(i), 0, false, 1);
  openMain();
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<dbmaint::frmProgress*>(w); p && p->isVisible()) p->cmdCancel->click();
    }
  });
  cancel.start(0);
  MessageBoxAnswerer answerer;
  db_.Analyse(23, 5);
  cancel.stop();
  EXPECT_EQ(reported().size(), 1);
  EXPECT_FALSE(db_.m_bAnalysed);
}

}  // namespace

namespace {

TEST_F(AnalyseTest, LinkAnalysisRepairsOnlyWhatItWrites) {
  const qint32 healthy = addRow("healthy", 0, false, 2);
  putPicture(sub2_, healthy, "page");
  putPicture(sub1_, healthy, "");  // a stray empty copy elsewhere
  const qint32 empty = addRow("empty", 0, false, 1);
  putPicture(sub1_, empty, "");
  putPicture(sub2_, empty, "the real page");
  const qint32 orphan = addRow("orphan page", 0, false, 1);
  run("UPDATE Folders SET Template1 = 'MC99999', Page = 4 WHERE ID = ?1", {orphan});
  putPicture(sub1_, orphan, "page");
  putPicture(sub1_, 500, "no row");
  putPicture(sub1_, 501, "");
  openMain();
  db_.m_nVersion = 5;
  db_.m_bShowErrors = false;
  MessageBoxAnswerer answerer;
  db_.Analyse(32, 5);
  EXPECT_EQ(reported(), QStringList({"empty \\ 2176", "orphan page \\ 2304", "Fixed 500 \\ 2064"}));
  EXPECT_EQ(scalar(main_, "SELECT DatabaseID FROM Folders WHERE ID = ?1", {healthy}).toInt(), 2);
  EXPECT_EQ(count(sub1_, "SELECT COUNT(*) FROM Pictures WHERE ID IN (?1, ?2, ?3)", {healthy, empty, 501}), 0);
  EXPECT_EQ(scalar(main_, "SELECT DatabaseID FROM Folders WHERE ID = ?1", {empty}).toInt(), 2);
  EXPECT_TRUE(scalar(main_, "SELECT Template1 FROM Folders WHERE ID = ?1", {orphan}).isNull());
  EXPECT_EQ(scalar(main_, "SELECT Date || ' ' || DatabaseID || ' ' || coalesce(Parent, 'top') FROM Folders WHERE ID = 500").toString(),
            QDate::currentDate().toString("yyyyMMdd") + " 1 top");
  EXPECT_TRUE(readText(dbmaint::g_sLogFileName).contains("501 - Empty unreferenced document detected: deleting"));
  EXPECT_EQ(db_.m_AdoCnPdb, nullptr);
}

// A Databases row naming a file in another folder, or a link beside the
// main database leading to one: the file keeps its bytes and its mode, no
// document is relinked to it, and it is reported.
TEST_F(AnalyseTest, LinkAnalysisNeverWritesAFileOutsideTheArchive) {
  const QString outside = testsupport::makeScratchDir("outside");
  const QString victim = outside + "/victim.pdb";
  archive::writeTemplate(archive::Template::Pictures, victim);
  const qint32 doc = addRow("doc", 0, false, 1);
  putPicture(sub1_, doc, "");             // empty here,
  putPicture(victim, doc, "the page");    // the data only outside
  putPicture(victim, 777, "");            // an empty picture no row names
  ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0444), 0);
  const QByteArray before = dbmainttest::bytesOf(victim);
  const QString link = folder_ + "/Scan_3.pdb";
  ASSERT_TRUE(QFile::link(victim, link));
  for (const QString& row : {victim, link}) {
    SCOPED_TRACE(row.toStdString());
    run("DELETE FROM Databases WHERE ID > 2");
    run("INSERT INTO Databases (ID, Database) VALUES (3, ?1)", {row});
    problems_.clear();
    openMain();
    db_.m_nVersion = 5;
    MessageBoxAnswerer answerer;
    db_.Analyse(32, 5);
    db_.m_AdoCnMain.reset();
    EXPECT_EQ(dbmainttest::bytesOf(victim), before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_FALSE(QFile::exists(victim + "-journal"));
    EXPECT_EQ(scalar(main_, "SELECT DatabaseID FROM Folders WHERE ID = ?1", {doc}).toInt(), 1);
    EXPECT_EQ(reported(), QStringList({"doc \\ 128", "  512"}));
    ASSERT_EQ(problems_.topLevelItemCount(), 2);
    EXPECT_EQ(problems_.topLevelItem(1)->text(2), QFileInfo(row).fileName());
    EXPECT_TRUE(readText(dbmaint::g_sLogFileName)
                    .contains(row + " lies outside the archive's folder or behind a link and is not opened"));
  }
}

TEST_F(AnalyseTest, LinkAnalysisEndsAtAMissingSubDatabaseAndLeavesPagesInVersionFour) {
  const qint32 orphan = addRow("orphan page", 0, false, 1);
  run("UPDATE Folders SET Template1 = 'MC77', Page = 4 WHERE ID = ?1", {orphan});
  putPicture(sub1_, orphan, "page");
  run("INSERT INTO Databases (ID, Database) VALUES (3, ?1)", {folder_ + "/Scan_3.pdb"});
  putPicture(sub2_, 900, "no row");  // lies beyond the missing one in the engine's order
  openMain();
  db_.m_nVersion = 4;
  MessageBoxAnswerer answerer;
  db_.AnalyseLinkTo();
  EXPECT_EQ(scalar(main_, "SELECT Template1 FROM Folders WHERE ID = ?1", {orphan}).toString(), "MC77");
  ASSERT_FALSE(reported().isEmpty());
  EXPECT_EQ(reported().last(), "  2");
  EXPECT_EQ(db_.m_AdoCnPdb, nullptr);
}

}  // namespace

namespace {

// Points the chain of the first full overflow page holding only `fill`
// bytes past the file's end, so reading the value that runs through it
// fails while its row, length and the rest of the file stay readable.
bool breakOverflowChain(const QString& path, char fill) {
  QByteArray file = dbmainttest::bytesOf(path);
  if (!file.startsWith("SQLite format 3")) return false;
  const int raw = (quint8(file[16]) << 8) | quint8(file[17]);
  const qsizetype pageSize = raw == 1 ? 65536 : raw;
  for (qsizetype at = pageSize; at + pageSize <= file.size(); at += pageSize) {
    if (file.mid(at + 4, pageSize - 4).count(fill) != pageSize - 4) continue;
    file[at] = char(0x7f);
    file[at + 1] = file[at + 2] = file[at + 3] = char(0xff);
    dbmainttest::writeBytes(path, file);
    return true;
  }
  return false;
}

TEST_F(AnalyseTest, ThoroughCheckPassesAPictureItCannotRead) {
  const qint32 unreadable = addRow("unreadable", 0, false, 1);
  putPicture(sub1_, unreadable, QByteArray(200000, 'q'));
  const qint32 broken = addRow("broken", 0, false, 2);
  putPicture(sub2_, broken, QByteArray(300, 'z'));
  ASSERT_TRUE(breakOverflowChain(sub1_, 'q'));
  openMain();
  MessageBoxAnswerer answerer;
  // The read fails: neither reported nor logged as a page that would not
  // decode, while a page that was read and would not decode is.
  db_.Analyse(63 & ~32, 5);
  EXPECT_EQ(reported(), QStringList({"broken \\ 1024"}));
  const QString log = readText(dbmaint::g_sLogFileName);
  EXPECT_FALSE(log.contains(QString::number(unreadable) + " - Unable to load document"));
  EXPECT_TRUE(log.contains(QString::number(broken) + " - Unable to load document"));
  EXPECT_EQ(log.count("Error loading from database"), 1);
  EXPECT_TRUE(db_.m_bAnalysed);
  // The read did fail: the value cannot be had through the layer.
  EXPECT_ANY_THROW(scalar(sub1_, "SELECT Picture FROM Pictures WHERE ID = ?1", {unreadable}));
}

}  // namespace
