// The reorganisation on real archives through the real companion worker:
// the start's free space, 0, 1 and 2 or more sub databases, full
// destinations, the three kinds of duplicate, unreferenced pictures,
// cancel, a failed renumbering, and the busy window.

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>

#include "database/archive_passwords.h"
#include "dbmaint/c_database.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/frm_reorganize.h"
#include "dbmaint/globals.h"
#include "dbmaint/list_rows.h"
#include "dbmaint/sys_info.h"
#include "foundations/private_temp.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using dbmaint::CDatabase;
using dbmainttest::readText;
using testsupport::MessageBoxAnswerer;

class ReorganizeTest : public dbmainttest::ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    makeMain("Scan.dat");
    dbmaint::g_sLogFileName = folder_ + "/Scan.log";
    db_.SetProblemList(&problems_);
    db_.SetPdbList(&pdbs_);
  }
  QString sub(int n) { return folder_ + "/Scan_" + QString::number(n) + ".pdb"; }
  // A listed sub database with one document per page; the documents' ids.
  std::vector<qint32> subWith(int n, const std::vector<QByteArray>& pages) {
    makeSub(sub(n));
    std::vector<qint32> ids;
    for (const QByteArray& page : pages) {
      const qint32 id = addRow("doc", 0, false, n);
      putPicture(sub(n), id, page);
      ids.push_back(id);
    }
    return ids;
  }
  void openMain() { ASSERT_TRUE(db_.OpenDatabase(db_.ConnectString(main_, mainPassword_), false)); }
  bool reorganize() {
    MessageBoxAnswerer answerer;
    const bool result = db_.Reorganize();
    boxes_ = answerer.boxes();
    return result;
  }
  qint32 databaseOf(qint32 id) {
    return scalar(main_, "SELECT DatabaseID FROM Folders WHERE ID = ?1", {id}).toInt();
  }
  QByteArray pictureIn(int n, qint32 id) {
    return scalar(sub(n), "SELECT Picture FROM Pictures WHERE ID = ?1", {id}).toByteArray();
  }
  QString log() { return readText(dbmaint::g_sLogFileName); }
  QStringList reported() {
    QStringList rows;
    for (int i = 0; i < problems_.topLevelItemCount(); ++i) {
      rows << dbmaint::ListRows::Tag(problems_.topLevelItem(i)).toString();
    }
    return rows;
  }
  CDatabase db_;
  QTreeWidget problems_;
  QTreeWidget pdbs_;
  QList<testsupport::MessageBoxRecord> boxes_;
};

TEST_F(ReorganizeTest, StartNeedsTheFreeSpace) {
  subWith(1, {"a"});
  const auto b = subWith(2, {"b"});
  openMain();
  for (const std::int64_t free : {104857599LL, -1LL}) {
    db_.m_FreeBytes = [free](const QString&) { return free; };
    EXPECT_FALSE(reorganize());
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].title, "Free disk space");
    EXPECT_TRUE(boxes_[0].text.startsWith("There is not enough free space on /")) << boxes_[0].text.toStdString();
    EXPECT_EQ(db_.ReorganizeWindow(), nullptr);
  }
  EXPECT_FALSE(log().contains("Reorganize"));
  db_.m_FreeBytes = [](const QString&) { return std::int64_t(104857600) + 52428800 * 4; };
  EXPECT_TRUE(reorganize());
  EXPECT_EQ(databaseOf(b[0]), 1);
}

TEST_F(ReorganizeTest, NoOneAndTwoSubDatabases) {
  openMain();
  // None: only the final phase.
  EXPECT_FALSE(reorganize());
  EXPECT_TRUE(log().contains("Compact: " + main_ + " compacted successfully"));
  ASSERT_NE(db_.ReorganizeWindow(), nullptr);
  EXPECT_FALSE(db_.ReorganizeWindow()->isVisible());
  EXPECT_EQ(db_.ReorganizeWindow()->Frame->title(), "Final phase");
  EXPECT_TRUE(CDatabase::Connected(db_.m_AdoCnMain));

  // One: compacted, nothing moved.
  const auto one = subWith(1, {"page one"});
  EXPECT_TRUE(reorganize());
  EXPECT_TRUE(log().contains("Compact: " + sub(1) + " compacted successfully"));
  EXPECT_EQ(pictureIn(1, one[0]), "page one");

  // Two, the second empty (a document names it, its page lost): compacted,
  // set aside, one skip line.
  makeSub(sub(2));
  addRow("lost page", 0, false, 2);
  QFile::remove(dbmaint::g_sLogFileName);
  EXPECT_TRUE(reorganize());
  EXPECT_TRUE(QFile::exists(sub(2) + ".obsolete"));
  EXPECT_FALSE(QFile::exists(sub(2)));
  EXPECT_EQ(log().count("Reorganize: skipping source field 1, destination field 1"), 1);
  EXPECT_EQ(pictureIn(1, one[0]), "page one");
  // The last renumbering finds the named file gone and changes nothing.
  EXPECT_EQ(count(main_, "SELECT COUNT(*) FROM Databases"), 2);
  EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(ReorganizeTest, PicturesMoveDownWithTheirPathAndDocuments) {
  const auto a = subWith(1, {"a1", "a2"});
  const auto b = subWith(2, {"b1", QByteArray(5000, 'b')});
  const auto c = subWith(3, {"c1", QByteArray()});
  run("UPDATE Folders SET Template1 = 'DOC' WHERE ID = ?1", {c[0]});
  {
    dao::Database db = dao::Database::open(sub(3), false, false, archive::connectString(dbmainttest::version5()));
    db.execute("UPDATE Pictures SET Picture = NULL WHERE ID = ?1", {c[1]});
  }
  {
    dao::Database db = dao::Database::open(sub(3), false, false, archive::connectString(dbmainttest::version5()));
    db.execute("UPDATE Pictures SET Path = 'letter.doc' WHERE ID = ?1", {c[0]});
  }
  openMain();
  EXPECT_TRUE(reorganize());
  for (qint32 id : {a[0], a[1], b[0], b[1], c[0], c[1]}) EXPECT_EQ(databaseOf(id), 1) << id;
  // A Null page moves with its document.
  EXPECT_EQ(count(sub(1), "SELECT COUNT(*) FROM Pictures WHERE ID = ?1", {c[1]}), 1);
  EXPECT_TRUE(pictureIn(1, c[1]).isEmpty());
  EXPECT_EQ(pictureIn(1, b[1]), QByteArray(5000, 'b'));
  EXPECT_EQ(pictureIn(1, c[0]), "c1");
  EXPECT_EQ(scalar(sub(1), "SELECT Path FROM Pictures WHERE ID = ?1", {c[0]}).toString(), "letter.doc");
  EXPECT_TRUE(QFile::exists(sub(2) + ".obsolete"));
  EXPECT_TRUE(QFile::exists(sub(3) + ".obsolete"));
  EXPECT_EQ(count(main_, "SELECT COUNT(*) FROM Databases"), 1);
  EXPECT_EQ(pdbs_.topLevelItemCount(), 1);
  EXPECT_TRUE(reported().isEmpty());
  EXPECT_TRUE(log().contains("Compact: " + main_ + " compacted successfully"));
}

TEST_F(ReorganizeTest, AFullDestinationTakesNothingMore) {
  const auto a = subWith(1, {"a1"});
  const auto b = subWith(2, {QByteArray(5000, '1'), QByteArray(5000, '2')});
  openMain();
  {
    // Compacted once, so the run's own compaction leaves its length.
    MessageBoxAnswerer answerer;
    ASSERT_TRUE(db_.CompactSingle(sub(1)));
  }
  const std::int64_t length = dbmaint::SysInfo::SafeFileLen(sub(1));
  db_.m_nFullBytes = length;  // exactly full
  EXPECT_TRUE(reorganize());
  EXPECT_EQ(databaseOf(b[0]), 2);
  EXPECT_EQ(databaseOf(b[1]), 2);
  EXPECT_TRUE(log().contains("Reorganize: switching to new destination sub database"));
  EXPECT_TRUE(QFile::exists(sub(2)));
  // One byte below full: it takes a picture, then is full.
  db_.m_nFullBytes = dbmaint::SysInfo::SafeFileLen(sub(1)) + 1;
  EXPECT_TRUE(reorganize());
  EXPECT_EQ(databaseOf(a[0]), 1);
  EXPECT_EQ(databaseOf(b[0]), 1);
  EXPECT_EQ(databaseOf(b[1]), 2);
}

TEST_F(ReorganizeTest, DuplicatesAndUnreferencedPictures) {
  const auto a = subWith(1, {"x"});
  makeSub(sub(2));
  const qint32 same = addRow("same", 0, false, 2);
  const qint32 other = addRow("other", 0, false, 2);
  const qint32 empty = addRow("empty", 0, false, 2);
  putPicture(sub(1), same, "same bytes");
  putPicture(sub(2), same, "same bytes");
  putPicture(sub(1), other, "their page!");  // same length, other bytes
  putPicture(sub(2), other, "their page?");
  putPicture(sub(1), empty, "");
  putPicture(sub(2), empty, "filled");
  putPicture(sub(2), 700, "nobody's page");
  putPicture(sub(2), 701, "");
  openMain();
  EXPECT_TRUE(reorganize());
  EXPECT_EQ(pictureIn(1, same), "same bytes");
  EXPECT_EQ(pictureIn(1, other), "their page?");
  EXPECT_EQ(pictureIn(1, empty), "filled");
  // The destination's other page became a document of its own.
  const qint32 fixed = scalar(main_, "SELECT ID FROM Folders WHERE Name LIKE 'Fixed *'").toInt();
  ASSERT_GT(fixed, 0);
  EXPECT_EQ(scalar(main_, "SELECT Name FROM Folders WHERE ID = ?1", {fixed}).toString(),
            "Fixed " + QString::number(fixed));
  EXPECT_EQ(pictureIn(1, fixed), "their page!");
  EXPECT_EQ(databaseOf(fixed), 1);
  EXPECT_EQ(reported(), QStringList({"2052"}));
  EXPECT_EQ(problems_.topLevelItem(0)->text(0), "Fixed " + QString::number(fixed));
  EXPECT_EQ(problems_.topLevelItem(0)->text(1), "\\");
  EXPECT_TRUE(log().contains("Reorganize: New entry created: " + QString::number(fixed)));
  EXPECT_EQ(log().count(" - Duplicate entries detected!"), 3);
  EXPECT_EQ(log().count(" - Duplicate reference found: creating new reference"), 1);
  // The unreferenced page has its document now; the empty one stayed.
  EXPECT_EQ(scalar(main_, "SELECT Name FROM Folders WHERE ID = 700").toString(), "Repaired document");
  EXPECT_EQ(scalar(main_, "SELECT Date FROM Folders WHERE ID = 700").toString(),
            QDate::currentDate().toString("yyyyMMdd"));
  EXPECT_EQ(databaseOf(700), 1);
  EXPECT_TRUE(scalar(main_, "SELECT Parent FROM Folders WHERE ID = 700").isNull() ||
              scalar(main_, "SELECT Parent FROM Folders WHERE ID = 700").toInt() == 0);
  EXPECT_EQ(pictureIn(1, 700), "nobody's page");
  EXPECT_EQ(log().count("Reorganize: 701 - Unreferenced empty document: skipping"), 1);
  EXPECT_TRUE(QFile::exists(sub(2) + ".obsolete"));
  EXPECT_EQ(pictureIn(1, a[0]), "x");
}

// A source row whose document names another sub database is a leftover
// copy (a run stopped between its commits, a delete that failed): neither
// the destination's current page nor the document changes for it.
TEST_F(ReorganizeTest, ALeftoverCopyNeverTakesTheCurrentPagesPlace) {
  const auto a = subWith(1, {"a current page"});
  const auto b = subWith(2, {"b current page"});
  const auto c = subWith(3, {"c page"});
  putPicture(sub(3), a[0], "a old page, other length");  // its document lies in the destination
  putPicture(sub(3), b[0], "b old page");                 // its document lies in sub database 2
  openMain();
  EXPECT_TRUE(reorganize());
  EXPECT_EQ(pictureIn(1, a[0]), "a current page");
  EXPECT_EQ(pictureIn(1, b[0]), "b current page");
  EXPECT_EQ(pictureIn(1, c[0]), "c page");
  for (qint32 id : {a[0], b[0], c[0]}) EXPECT_EQ(databaseOf(id), 1) << id;
  EXPECT_EQ(count(main_, "SELECT COUNT(*) FROM Folders WHERE Name LIKE 'Fixed *'"), 0);
  EXPECT_TRUE(reported().isEmpty());
  EXPECT_EQ(log().count(" - Unreferenced copy: its document lies in sub database "), 2);
  EXPECT_EQ(log().count(" - Duplicate reference found"), 0);
  // The leftovers went aside with their emptied file.
  EXPECT_TRUE(QFile::exists(sub(3) + ".obsolete"));
}

// What interrupted compactions left beside the archive goes at the start of
// a run, by its exact names; a link goes as a link.
TEST_F(ReorganizeTest, LeftoversOfInterruptedCompactionsGo) {
  subWith(1, {"a"});
  subWith(2, {"b"});
  const QString outside = testsupport::makeScratchDir("outside") + "/kept.bin";
  dbmainttest::writeBytes(outside, "not the archive's");
  const QStringList leftovers = {main_ + ".compacted", main_ + ".compacted-journal", main_ + ".$$$",
                                 sub(1) + ".compacted", sub(1) + ".compacted-journal", sub(2) + ".$$$"};
  for (const QString& name : leftovers) dbmainttest::writeBytes(name, "half");
  ASSERT_TRUE(QFile::link(outside, sub(2) + ".compacted"));
  const QStringList kept = {sub(1) + "_001.compacted", sub(1) + ".compacted.txt", folder_ + "/Notes.compacted"};
  for (const QString& name : kept) dbmainttest::writeBytes(name, "someone's");
  openMain();
  EXPECT_TRUE(reorganize());
  for (const QString& name : leftovers) EXPECT_FALSE(QFileInfo::exists(name)) << name.toStdString();
  EXPECT_FALSE(QFileInfo(sub(2) + ".compacted").isSymLink());
  EXPECT_EQ(dbmainttest::bytesOf(outside), "not the archive's");
  for (const QString& name : kept) EXPECT_EQ(dbmainttest::bytesOf(name), "someone's") << name.toStdString();
  EXPECT_TRUE(log().contains("Removed the leftover " + sub(1) + ".compacted-journal"));
}

TEST_F(ReorganizeTest, ALeftoverObsoleteNameIsLoggedAndTheFileSetAsideLater) {
  subWith(1, {"a"});
  const auto b = subWith(2, {"b"});
  dbmainttest::writeBytes(sub(2) + ".obsolete", "left over");
  openMain();
  EXPECT_TRUE(reorganize());
  EXPECT_EQ(databaseOf(b[0]), 1);
  EXPECT_EQ(pictureIn(1, b[0]), "b");
  EXPECT_TRUE(log().contains("Reorganize: unable to rename " + sub(2) + " to " + sub(2) + ".obsolete"));
  EXPECT_EQ(dbmainttest::bytesOf(sub(2) + ".obsolete"), "left over");
  EXPECT_FALSE(QFile::exists(sub(2)));  // set aside by the final renumbering
  EXPECT_EQ(count(main_, "SELECT COUNT(*) FROM Databases"), 1);
}

TEST_F(ReorganizeTest, CancelStopsAfterTheCurrentPicture) {
  subWith(1, {"a"});
  const auto b = subWith(2, {"b1", "b2", "b3", "b4"});
  openMain();
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    auto* w = db_.ReorganizeWindow();
    if (w && w->isVisible() && w->cmdCancel->isEnabled()) QTest::keyClick(w, Qt::Key_Escape);
  });
  clicker.start(0);
  EXPECT_TRUE(reorganize());
  clicker.stop();
  int moved = 0;
  for (qint32 id : b) moved += databaseOf(id) == 1 ? 1 : 0;
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(count(sub(2), "SELECT COUNT(*) FROM Pictures"), 3);
  EXPECT_FALSE(log().contains("Compact: " + main_));
  EXPECT_NE(db_.ReorganizeWindow()->Frame->title(), "Final phase");
  EXPECT_TRUE(db_.m_bShowErrors);
}

// A renumbering that refuses stops the run before anything moved, and a box
// says the database was not reorganised and why: another program using it
// when a file is held (the log names the lock), else the renumbering's own
// reason.
TEST_F(ReorganizeTest, AFailedRenumberingStopsTheRunAndSaysWhy) {
  subWith(1, {"a"});
  const auto b = subWith(2, {"b"});
  openMain();
  {
    dao::Database holder =
        dao::Database::open(sub(2), false, false, archive::connectString(dbmainttest::version5()));
    EXPECT_FALSE(reorganize());  // stopped before the list was read
    EXPECT_EQ(databaseOf(b[0]), 2);
    EXPECT_FALSE(log().contains("Compact: "));
    EXPECT_TRUE(log().contains("Reorganize: the renumbering of the sub databases failed: stopping"));
    EXPECT_TRUE(log().contains("Sub database '" + sub(2) + "' cannot be opened alone: " +
                               dao::DaoError::make(dao::err::FileInUse, sub(2)).description() +
                               " (3051)"));
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0].text,
              "The database has not been reorganised. Another program is using the database. "
              "Please try again later.");
    EXPECT_EQ(boxes_[0].title, "Reorganise");
    EXPECT_EQ(boxes_[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(db_.m_bShowErrors);
  }
  // A referenced file gone: its own reason, not another program's.
  const qint32 lost = addRow("lost", 0, false, 3);
  run("INSERT INTO Databases (ID, Database) VALUES (3, ?1)", {sub(3)});
  EXPECT_FALSE(reorganize());
  EXPECT_EQ(databaseOf(b[0]), 2);
  EXPECT_EQ(databaseOf(lost), 3);
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(boxes_[0].text, "The database has not been reorganised. The sub database " + sub(3) +
                                " was not found or cannot be used. The sub databases have not "
                                "been renumbered.")
      << boxes_[0].text.toStdString();
}

TEST(FrmReorganize, ClipLoopsAndGoesWithTheWindow) {
  QString clip;
  {
    dbmaint::frmReorganize w;
    w.show();
    clip = w.m_sAviFile;
    ASSERT_TRUE(QFile::exists(clip));
    EXPECT_TRUE(QFileInfo(clip).fileName().startsWith("DT"));
    // In the process's own folder, which goes with the process.
    EXPECT_EQ(QFileInfo(clip).absolutePath(), PrivateTemp::Folder());
    ASSERT_NE(w.Movie(), nullptr);
    EXPECT_EQ(w.Movie()->frameCount(), 34);
    EXPECT_EQ(w.Movie()->currentImage().size(), QSize(272, 60));
    EXPECT_EQ(w.Movie()->state(), QMovie::Running);
    EXPECT_EQ(w.cmdCancel->text(), "Annuleren");
    // The clip leaves the frame's title whole and stays inside the frame.
    EXPECT_GE(w.Animation->y(), w.Frame->contentsRect().top());
    EXPECT_LE(w.Animation->geometry().bottom(), w.Frame->height());
    EXPECT_EQ(w.windowTitle(), "Database reorganisation");
    w.PauseAvi();
    EXPECT_EQ(w.Movie()->state(), QMovie::Paused);
    w.StopAvi();
    EXPECT_FALSE(w.Animation->isVisible());
    w.PlayAvi();
    EXPECT_TRUE(w.Animation->isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
  }
  EXPECT_FALSE(QFile::exists(clip));
}

}  // namespace
