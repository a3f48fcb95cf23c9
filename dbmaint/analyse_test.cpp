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
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "database/archive_passwords.h"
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
  // A check of every kind but the thorough one, run to its end: the
  // problems reported, and each of the damaged documents' "Unable to load"
  // lines logged, in the order given.
  void expectCheckReports(const QStringList& expected, const QList<qint32>& damaged) {
    openMain();
    MessageBoxAnswerer answerer;
    db_.Analyse(63 & ~32, 5);
    EXPECT_EQ(reported(), expected);
    EXPECT_TRUE(db_.m_bAnalysed);
    const QString log = readText(dbmaint::g_sLogFileName);
    qsizetype at = 0;
    for (const qint32 id : damaged) {
      const qsizetype next = log.indexOf(QString::number(id) + " - Unable to load document", at);
      EXPECT_GT(next, at) << id;
      at = next;
    }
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

// The pictures are decoded ahead on every core; what the check reports and
// logs stays in document order, as one picture after another would give it.
TEST_F(AnalyseTest, ThoroughCheckReportsDamagedPicturesInDocumentOrder) {
  QStringList expected;
  QList<qint32> damaged;
  for (int i = 0; i < 80; ++i) {
    const QString name = "doc " + QString::number(i);
    const int sub = 1 + i % 2;
    const qint32 id = addRow(name, 0, false, sub);
    QByteArray bytes = encoded(i % 3 ? "PNG" : "JPEG", 24 + i);
    if (i % 17 == 4) bytes = bytes.left(bytes.size() / 2);  // cut short
    if (i == 41) bytes = QByteArray(256, 'q');             // not a picture
    putPicture(sub == 1 ? sub1_ : sub2_, id, bytes);
    if (dbmaint::PictureDecode::Decode(bytes, nullptr) != 0) {
      expected << name + " \\ 1024";
      damaged << id;
    }
  }
  ASSERT_EQ(expected.size(), 6);
  expectCheckReports(expected, damaged);
}

// Whether any of the files is still open in this process: an exclusive
// open is refused while another connection holds the file.
QStringList stillOpen(const QStringList& paths) {
  QStringList open;
  for (const QString& path : paths) {
    try {
      dao::Database::open(path, true, false, archive::connectString(dbmainttest::version5())).close();
    } catch (const dao::DaoError&) {
      open << path;
    }
  }
  return open;
}

// Documents of four sub databases in turn, in folders two deep, one below a
// folder that is gone and one whose sub database is not listed: what the
// check reports and logs stays in document order (by parent, then as
// stored) while the files stay open through the run, and no file is left
// open at its end.
TEST_F(AnalyseTest, ThoroughCheckAcrossSubDatabasesReportsInOrderAndClosesEveryFile) {
  const QStringList subs = {sub1_, sub2_, folder_ + "/Scan_3.pdb", folder_ + "/Scan_4.pdb"};
  makeSub(subs[2]);
  makeSub(subs[3]);
  const qint32 top = addRow("Letters", 0, true);
  const qint32 inner = addRow("Bank", top, true);
  const qint32 lostFolder = addRow("Lost", 0, true);
  const struct Parent {
    qint32 id;
    const char* path;
  } parents[] = {{0, "\\"}, {top, "\\Letters\\"}, {inner, "\\Letters\\Bank\\"}, {lostFolder, "\\"}};
  struct Doc {
    QString name;
    qint32 id;
    int parent;
    QString expected;  // the report's row, empty for none
  };
  QList<Doc> docs;
  for (int i = 0; i < 48; ++i) {
    const int parent = i % 3;
    const int sub = i % 4;
    Doc doc{"doc " + QString::number(i), 0, parent, QString()};
    doc.id = addRow(doc.name, parents[parent].id, false, sub + 1);
    QByteArray bytes = encoded(i % 2 ? "PNG" : "JPEG", 20 + i);
    if (i % 7 == 3) bytes = bytes.left(bytes.size() / 3);
    putPicture(subs[sub], doc.id, bytes);
    if (dbmaint::PictureDecode::Decode(bytes, nullptr) != 0) doc.expected = doc.name + " " + parents[parent].path + " 1024";
    docs << doc;
  }
  // Below a folder that is then removed: moved to the top and reported so.
  const qint32 stray = addRow("stray", lostFolder, false, 2);
  putPicture(sub2_, stray, encoded("PNG"));
  docs << Doc{"stray", stray, 3, "stray \\ 256"};
  run("DELETE FROM Folders WHERE ID = ?1", {lostFolder});
  // Its sub database not listed.
  const qint32 unlisted = addRow("unlisted", top, false, 9);
  docs << Doc{"unlisted", unlisted, 1, "unlisted \\Letters\\ 1"};
  std::stable_sort(docs.begin(), docs.end(), [&](const Doc& a, const Doc& b) {
    return parents[a.parent].id != parents[b.parent].id ? parents[a.parent].id < parents[b.parent].id : a.id < b.id;
  });
  QStringList expected;
  QList<qint32> damaged;
  for (const Doc& doc : docs) {
    if (doc.expected.isEmpty()) continue;
    expected << doc.expected;
    if (doc.expected.endsWith(" 1024")) damaged << doc.id;
  }
  ASSERT_EQ(damaged.size(), 7);
  expectCheckReports(expected, damaged);
  EXPECT_EQ(db_.m_AdoCnPdb, nullptr);
  EXPECT_EQ(stillOpen(subs), QStringList());
  // The next run finds the files again, and the repair done.
  problems_.clear();
  db_.Analyse(63 & ~32, 5);
  expected.removeAll("stray \\ 256");
  EXPECT_EQ(reported(), expected);
  EXPECT_EQ(stillOpen(subs), QStringList());
}

// Cancelled half-way through, with several files opened by then: none of
// them stays open.
TEST_F(AnalyseTest, CancelledCheckLeavesNoSubDatabaseOpen) {
  const QStringList subs = {sub1_, sub2_, folder_ + "/Scan_3.pdb"};
  makeSub(subs[2]);
  for (int i = 0; i < 30; ++i) {
    const qint32 id = addRow("doc " + QString::number(i), 0, false, i % 3 + 1);
    putPicture(subs[i % 3], id, i % 2 ? encoded("PNG") : QByteArray(100, 'x'));
  }
  openMain();
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    if (problems_.topLevelItemCount() < 4) return;
    dbmainttest::cancelShownProgress();
  });
  cancel.start(0);
  MessageBoxAnswerer answerer;
  db_.Analyse(63, 5);
  cancel.stop();
  EXPECT_FALSE(db_.m_bAnalysed);
  EXPECT_GE(problems_.topLevelItemCount(), 4);
  EXPECT_LT(problems_.topLevelItemCount(), 15);
  EXPECT_EQ(db_.m_AdoCnPdb, nullptr);
  EXPECT_EQ(stillOpen(subs), QStringList());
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
    EXPECT_EQ(answerer.boxes()[0].text, "No errors were found in this database.");
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Information);
    EXPECT_TRUE(readText(dbmaint::g_sLogFileName).contains("No errors found in this database\r\n"));
  }
}

TEST_F(AnalyseTest, CancelEndsAfterTheCurrentDocument) {
  for (int i = 0; i < 20; ++i) addRow("lost " + QString::number(i), 0, false, 1);
  openMain();
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, &dbmainttest::cancelShownProgress);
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
  // The made document is listed by its name, at the top level.
  EXPECT_EQ(reported(), QStringList({"empty \\ 2176", "orphan page \\ 2304", "Fixed 500 \\ 2064"}));
  EXPECT_EQ(dbmaint::ListRows::Key(problems_.topLevelItem(2)), "ID500");
  EXPECT_EQ(scalar(main_, "SELECT Name FROM Folders WHERE ID = 500").toString(), "Fixed 500");
  EXPECT_EQ(scalar(main_, "SELECT DatabaseID FROM Folders WHERE ID = ?1", {healthy}).toInt(), 2);
  EXPECT_EQ(count(sub1_, "SELECT COUNT(*) FROM Pictures WHERE ID IN (?1, ?2, ?3)", {healthy, empty, 501}), 0);
  EXPECT_EQ(scalar(main_, "SELECT DatabaseID FROM Folders WHERE ID = ?1", {empty}).toInt(), 2);
  EXPECT_TRUE(scalar(main_, "SELECT Template1 FROM Folders WHERE ID = ?1", {orphan}).isNull());
  EXPECT_EQ(scalar(main_, "SELECT Date || ' ' || DatabaseID || ' ' || coalesce(Parent, 'top') FROM Folders WHERE ID = 500").toString(),
            QDate::currentDate().toString("yyyyMMdd") + " 1 top");
  EXPECT_TRUE(readText(dbmaint::g_sLogFileName).contains("501 - Empty unreferenced document detected: deleting"));
  EXPECT_EQ(db_.m_AdoCnPdb, nullptr);
}

// The link analysis makes a row for a picture without one; a document
// below that row, met before it was made, has no path yet, and one met
// after it has its path through it.
TEST_F(AnalyseTest, LinkAnalysisPathsFollowTheRowsItMakes) {
  const qint32 early = addRow("early", 1000, false, 1);
  ASSERT_LT(early, 1000);
  putPicture(sub1_, early, "");
  putPicture(sub1_, 1000, "a page without its row");
  run("INSERT INTO Folders (ID, Name, Parent, IsFolder, DatabaseID) VALUES (2000, 'late', 1000, 0, 1)");
  putPicture(sub1_, 2000, "");
  openMain();
  db_.m_nVersion = 5;
  MessageBoxAnswerer answerer;
  db_.Analyse(32, 5);
  EXPECT_EQ(reported(), QStringList({"early \\ 128", "Fixed 1000 \\ 2064", "late \\Fixed 1000\\ 128"}));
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

namespace {

// Whether the row's Parent links reach the top level (Null or 0) without
// coming back to a row already passed.
bool reachableFromTop(qint32 id, const std::function<QVariant(qint32)>& parentOf) {
  QSet<qint32> seen;
  for (qint32 at = id; !seen.contains(at);) {
    seen.insert(at);
    const QVariant parent = parentOf(at);
    if (parent.isNull() || parent.toInt() == 0) return true;
    at = parent.toInt();
  }
  return false;
}

// Folders X -> Y -> X, a folder its own parent, a circle of 30 folders and
// a folder hanging below a circle, each holding a document: at every depth
// one folder of each circle comes back to the top level, listed as repaired
// and logged, and every document is reachable; the next check finds
// nothing.
TEST_F(AnalyseTest, FolderLoopsAreBrokenAtEveryDepth) {
  const struct {
    const char* name;
    dbmaint::AnalyseFlags flags;
  } depths[] = {{"quick", 32}, {"normal", 23}, {"thorough", 63}};
  for (const auto& depth : depths) {
    SCOPED_TRACE(depth.name);
    TearDown();
    SetUp();
    const QByteArray page = encoded("PNG");
    std::vector<qint32> documents;
    const auto document = [&](const QString& name, qint32 parent) {
      documents.push_back(addRow(name, parent, false, 1));
      putPicture(sub1_, documents.back(), page);
    };
    const qint32 x = addRow("X", 0, true);
    const qint32 y = addRow("Y", x, true);
    run("UPDATE Folders SET Parent = ?1 WHERE ID = ?2", {y, x});
    const qint32 self = addRow("Self", 0, true);
    run("UPDATE Folders SET Parent = ?1 WHERE ID = ?1", {self});
    const qint32 below = addRow("Below", y, true);
    document("in X", x);
    document("in Y", y);
    document("in Self", self);
    document("in Below", below);
    const qint32 first = addRow("Ring 0", 0, true);
    qint32 last = first;
    for (int i = 1; i < 30; ++i) last = addRow("Ring " + QString::number(i), last, true);
    run("UPDATE Folders SET Parent = ?1 WHERE ID = ?2", {last, first});
    document("in ring", last);
    const qint32 fine = addRow("Fine", 0, true);
    document("in Fine", fine);
    openMain();
    {
      MessageBoxAnswerer answerer;
      db_.Analyse(depth.flags, 5);
      EXPECT_TRUE(answerer.boxes().isEmpty());
    }
    EXPECT_EQ(reported(), QStringList({"X \\ 256", "Self \\ 256", "Ring 0 \\ 256"}));
    for (int i = 0; i < problems_.topLevelItemCount(); ++i) {
      EXPECT_EQ(problems_.topLevelItem(i)->text(3), "Repaired");
    }
    const auto parentOf = [&](qint32 id) {
      return scalar(main_, "SELECT Parent FROM Folders WHERE ID = ?1", {id});
    };
    for (qint32 moved : {x, self, first}) EXPECT_TRUE(parentOf(moved).isNull()) << moved;
    EXPECT_EQ(parentOf(y).toInt(), x);
    EXPECT_EQ(parentOf(below).toInt(), y);
    for (qint32 doc : documents) {
      EXPECT_TRUE(reachableFromTop(doc, parentOf)) << doc;
    }
    const QString log = readText(dbmaint::g_sLogFileName);
    EXPECT_TRUE(log.contains(QString::number(self) + " [\\Self] - Fixed invalid virtual path"));
    // Nothing is left for the thorough check to find.
    problems_.clear();
    MessageBoxAnswerer answerer;
    db_.Analyse(63, 5);
    EXPECT_TRUE(reported().isEmpty()) << reported().join(", ").toStdString();
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Information);
    CDatabase::Disconnect(db_.m_AdoCnMain);
  }
}

// Gaps and repeats in the page numbers of a multipage document are listed
// as repaired and the pages numbered 1 (the head), 2, 3, ... in their
// order; a document in order, and every document of a version-4 archive,
// is left alone.
TEST_F(AnalyseTest, GapsAndRepeatsInPageNumbersAreRenumbered) {
  const struct {
    const char* name;
    dbmaint::AnalyseFlags flags;
    short version;
  } runs[] = {{"quick", 32, 5}, {"normal", 23, 5}, {"thorough", 63, 5}, {"version 4", 23, 4}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    TearDown();
    SetUp();
    const QByteArray page = encoded("PNG");
    // A document by the numbers of its head and its pages, in the order the
    // pages were stored; the ids, head first.
    const auto multipage = [&](const QString& name, const QVariantList& numbers) {
      std::vector<qint32> ids;
      for (const QVariant& number : numbers) {
        ids.push_back(addRow(ids.empty() ? name : name + " page", 0, false, 1));
        putPicture(sub1_, ids.back(), page);
        run("UPDATE Folders SET Template1 = ?1, Page = ?2 WHERE ID = ?3",
            {ids.size() == 1 ? QString("MP[" + name + "]") : "MC" + QString::number(ids[0]), number,
             ids.back()});
      }
      return ids;
    };
    const auto gap = multipage("gap", {1, 2, 4, 7});
    const auto repeat = multipage("repeat", {1, 2, 4, 6, 5, 6});
    const auto fine = multipage("fine", {1, 3, 2});
    const auto pagesOf = [&](const std::vector<qint32>& ids) {
      QList<int> numbers;
      for (qint32 id : ids) numbers << scalar(main_, "SELECT Page FROM Folders WHERE ID = ?1", {id}).toInt();
      return numbers;
    };
    openMain();
    db_.m_nVersion = r.version;
    MessageBoxAnswerer answerer;
    db_.Analyse(r.flags, r.version);
    if (r.version != 5) {
      EXPECT_EQ(pagesOf(gap), QList<int>({1, 2, 4, 7}));
      EXPECT_EQ(pagesOf(repeat), QList<int>({1, 2, 4, 6, 5, 6}));
      continue;
    }
    EXPECT_EQ(reported(), QStringList({"gap \\ 10240", "repeat \\ 10240"}));
    for (int i = 0; i < problems_.topLevelItemCount(); ++i) {
      EXPECT_EQ(problems_.topLevelItem(i)->text(3), "Repaired");
    }
    EXPECT_EQ(pagesOf(gap), QList<int>({1, 2, 3, 4}));
    // The two pages numbered 6 keep the order in which they were stored.
    EXPECT_EQ(pagesOf(repeat), QList<int>({1, 2, 3, 5, 4, 6}));
    EXPECT_EQ(pagesOf(fine), QList<int>({1, 3, 2}));
    EXPECT_TRUE(readText(dbmaint::g_sLogFileName)
                    .contains(QString::number(gap[0]) + " [\\gap] - Fixed page numbers of multipage document"));
    CDatabase::Disconnect(db_.m_AdoCnMain);
  }
}

}  // namespace
