// Empty folders, follow-up pages without their head row, and the page
// numbers of multipage documents, on real archives.

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "dbmaint/c_database.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/frm_progress.h"
#include "dbmaint/globals.h"
#include "dbmaint/list_rows.h"
#include "testsupport/test_child.h"

namespace {

using dbmaint::CDatabase;
using dbmainttest::readText;

// Each test adds its rows first, lets openMain connect db_ and attach the problem list, runs one
// check, and then reads the outcome back from the list, the log or the Folders table. The cancel
// test adds further rows while the database is already open.
class FoldersTest : public dbmainttest::ArchiveFixture {
 protected:
  // The base SetUp goes first, as folder_ and makeMain come from the base fixture. The log name is
  // a global, so it is set again for each new archive; the loops below call SetUp once per case.
  void SetUp() override {
    ArchiveFixture::SetUp();
    makeMain("Scan.dat");
    dbmaint::g_sLogFileName = folder_ + "/Scan.log";
  }
  // A failed ASSERT_TRUE leaves only this function: the problem list is then not attached, but the
  // calling test goes on.
  void openMain() {
    ASSERT_TRUE(db_.OpenDatabase(db_.ConnectString(main_, mainPassword_), false));
    db_.SetProblemList(&problems_);
  }
  QStringList reported() {
    QStringList rows;
    for (int i = 0; i < problems_.topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = problems_.topLevelItem(i);
      rows << dbmaint::ListRows::Key(row) + " " + row->text(0) + " " + row->text(1) + " " +
                  dbmaint::ListRows::Tag(row).toString();
    }
    return rows;
  }
  // Visible windows alone are counted, so a progress window that is hidden but not yet deleted
  // does not fail a test.
  static int progressWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<dbmaint::frmProgress*>(w) && w->isVisible()) ++n;
    }
    return n;
  }
  CDatabase db_;
  QTreeWidget problems_;
};

// Outer holds nothing but the empty Inner, yet having a child row is enough to keep it off the
// list. Full is kept off by its letter.
TEST_F(FoldersTest, EmptyFoldersAreReportedAndNothingChanges) {
  const qint32 top = addRow("Empty", 0, true);
  const qint32 outer = addRow("Outer", 0, true);
  const qint32 inner = addRow("Inner", outer, true);
  const qint32 full = addRow("Full", 0, true);
  addRow("Letter", full, false, 1);
  openMain();
  db_.AnalyseFolders();
  EXPECT_EQ(reported(), QStringList({"ID" + QString::number(top) + " Empty \\ 5632",
                                     "ID" + QString::number(inner) + " Inner \\Outer\\ 5632"}));
  // The check reports and deletes nothing, so all five added rows must still be there.
  EXPECT_EQ(count(main_, "SELECT COUNT(*) FROM Folders"), 5);
  EXPECT_EQ(progressWindows(), 0);
  EXPECT_TRUE(readText(dbmaint::g_sLogFileName).contains("Empty] - This is an empty folder"));
}

TEST_F(FoldersTest, NoFoldersNoWindowAndCancelEndsAfterTheCurrentFolder) {
  addRow("Letter", 0, false, 1);
  openMain();
  bool shown = false;
  QTimer probe;
  // A zero timer fires whenever events are processed, so the probe also notices a window that
  // appears briefly during the check. The result is latched in shown.
  QObject::connect(&probe, &QTimer::timeout, [&] { shown = shown || progressWindows() > 0; });
  probe.start(0);
  db_.AnalyseFolders();
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown);
  EXPECT_TRUE(reported().isEmpty());
  probe.stop();

  for (int i = 0; i < 30; ++i) addRow("Folder " + QString::number(i), 0, true);
  // Cancel as soon as the window first lets events through.
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, &dbmainttest::cancelShownProgress);
  cancel.start(0);
  db_.AnalyseFolders();
  cancel.stop();
  // One row out of 30 shows that the folder in hand is still finished and reported after the
  // cancel, and that the next one is not begun.
  EXPECT_EQ(reported().size(), 1);
  EXPECT_EQ(progressWindows(), 0);
}

struct Page {
  qint32 id;
  QVariant kind;
  QVariant page;
};

TEST_F(FoldersTest, FollowUpPagesWithoutHeadBecomeSingleDocuments) {
  const struct {
    const char* name;
    QStringList kinds;      // of the follow-up pages, whose heads are missing
    bool surelyRepaired;  // else the error may come first, in the engine's order
  } cases[] = {
      {"plain", {}, true},
      {"leading zeros never match", {"MC007"}, true},
      {"too large ends the check", {"MC99999999999"}, false},
      {"bare MC ends the check", {"MC"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture has already made an archive before the loop, so each pass, the first included,
    // drops the current one and starts with an empty one.
    TearDown();
    SetUp();
    const qint32 gone = addRow("head gone", 0, false, 1);
    const qint32 kept = addRow("head kept", 0, false, 1);
    // The kept head gets a Template1 that is no multipage mark. Its children must stay linked all
    // the same, because the row they name exists.
    run("UPDATE Folders SET Template1 = 'XX' WHERE ID = ?1", {kept});
    std::vector<qint32> orphans, children, odd;
    for (int i = 0; i < 2; ++i) {
      orphans.push_back(addRow("orphan", 0, false, 1));
      // The two pages get numbers 2 and 3 and a size of 10 by 20, so that a reset to page 1 and
      // size 0 by 0 can be seen.
      run("UPDATE Folders SET Template1 = ?1, Page = ?2, Width = 10, Height = 20 WHERE ID = ?3",
          {"MC" + QString::number(gone), i + 2, orphans.back()});
      children.push_back(addRow("child", 0, false, 1));
      run("UPDATE Folders SET Template1 = ?1, Page = ?2, Width = 10, Height = 20 WHERE ID = ?3",
          {"MC" + QString::number(kept), i + 2, children.back()});
    }
    for (const QString& kind : c.kinds) {
      odd.push_back(addRow("odd", 0, false, 1));
      run("UPDATE Folders SET Template1 = ?1, Page = 3 WHERE ID = ?2", {kind, odd.back()});
    }
    // The head is deleted after its pages have been linked to it, so "MC" plus this id names a row
    // that did exist.
    run("DELETE FROM Folders WHERE ID = ?1", {gone});
    openMain();
    db_.CheckMultipageParentMissing();
    // Both pages of the missing head are repaired together, or (when the
    // bad kind came first) neither is.
    QStringList states;
    for (qint32 id : orphans) {
      // In SQL, joining text to NULL gives NULL, so coalesce turns a cleared Template1 into the
      // word null and the other three values stay readable.
      states << scalar(main_, "SELECT coalesce(Template1, 'null') || ' ' || Page || ' ' || Width || ' ' || Height FROM Folders WHERE ID = ?1", {id}).toString();
    }
    const QString mc = "MC" + QString::number(gone);
    const QStringList repaired = {"null 1 0 0", "null 1 0 0"};
    const QStringList untouched = {mc + " 2 10 20", mc + " 3 10 20"};
    if (c.surelyRepaired) {
      EXPECT_EQ(states, repaired);
    } else {
      EXPECT_TRUE(states == repaired || states == untouched) << states.join(", ").toStdString();
    }
    for (qint32 id : children) {
      EXPECT_EQ(scalar(main_, "SELECT Template1 FROM Folders WHERE ID = ?1", {id}).toString(),
                "MC" + QString::number(kept));
    }
    // These rows were given page 3, and a repair would have made it 1.
    for (qint32 id : odd) {
      EXPECT_EQ(scalar(main_, "SELECT Page FROM Folders WHERE ID = ?1", {id}).toInt(), 3);
    }
    // db_ serves all the cases, so its connection is closed before the next TearDown and openMain.
    CDatabase::Disconnect(db_.m_AdoCnMain);
  }
}

TEST_F(FoldersTest, PagesAreNumberedFromTwoInVersionFiveOnly) {
  for (const short version : {4, 2, 5}) {
    SCOPED_TRACE(version);
    TearDown();
    SetUp();
    const qint32 head = addRow("head", 0, false, 1);
    run("UPDATE Folders SET Template1 = 'MP', Page = 7 WHERE ID = ?1", {head});
    std::vector<std::pair<qint32, QVariant>> pages;
    // The pages are added in the order 9, 2, 5 and no number, so numbering by row order would give
    // another result than numbering by the old page.
    for (const QVariant& page : {QVariant(9), QVariant(2), QVariant(5), QVariant()}) {
      pages.emplace_back(addRow("page", 0, false, 1), page);
      run("UPDATE Folders SET Template1 = ?1, Page = ?2 WHERE ID = ?3",
          {"MC" + QString::number(head), page, pages.back().first});
    }
    openMain();
    // The version is set by hand after opening, so the three passes differ in this value alone and
    // not in their archives.
    db_.m_nVersion = version;
    db_.MultipageRenumberPages();
    const auto pageOf = [&](qint32 id) { return scalar(main_, "SELECT Page FROM Folders WHERE ID = ?1", {id}); };
    // In versions 4 and 2 the old numbers stay, including the head's 7 and the page without a
    // number.
    if (version != 5) {
      EXPECT_EQ(pageOf(head).toInt(), 7);
      EXPECT_EQ(pageOf(pages[0].first).toInt(), 9);
      EXPECT_TRUE(pageOf(pages[3].first).isNull());
    } else {
      EXPECT_EQ(pageOf(head).toInt(), 1);
      // The page without a number first, then 2, 5, 9.
      EXPECT_EQ(pageOf(pages[3].first).toInt(), 2);
      EXPECT_EQ(pageOf(pages[1].first).toInt(), 3);
      EXPECT_EQ(pageOf(pages[2].first).toInt(), 4);
      EXPECT_EQ(pageOf(pages[0].first).toInt(), 5);
    }
    CDatabase::Disconnect(db_.m_AdoCnMain);
  }
}

}  // namespace
