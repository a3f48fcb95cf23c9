/*
 * Checks how problems are logged, listed and described, and how CDatabase works out folder paths,
 * reads a document's details and removes documents. The fixture's tests fill a main database with
 * rows, and the removal tests add sub databases with pictures. They then call CDatabase, or
 * CDatabaseTestAccess for reporting and parent lookups, and compare the answers with the list's
 * rows, the log's text or counts taken from the database files. The description test needs no
 * archive and runs without the fixture.
 */
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <vector>

#include "dbmaint/c_database.h"
#include "dbmaint/custom_date.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/globals.h"
#include "dbmaint/list_rows.h"
#include "dbmaint/problem_description.h"

namespace {

using dbmaint::CDatabase;
using dbmaint::CDatabaseTestAccess;

// Gives each test a fresh main database. log_ is only a path: a test that reads the log must first
// assign it to g_sLogFileName itself.
class ProblemsTest : public dbmainttest::ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    makeMain();
    log_ = folder_ + "/Archive.log";
  }
  void openMain(CDatabase& db) {
    // A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
    ASSERT_TRUE(db.OpenDatabase(db.ConnectString(main_, mainPassword_), false));
  }
  QString log_;
};

TEST_F(ProblemsTest, ReportsLogAndListEachCode) {
  dbmaint::g_sLogFileName = log_;
  QTreeWidget list;
  // The columns are name, folder path, sub database file and status, in the order they are read
  // below.
  list.setColumnCount(4);
  CDatabase db;
  db.SetProblemList(&list);
  struct Case {
    dbmaint::ProblemCode code;
    const char* line;
    const char* status;
  };
  // The loop puts the id, the bracketed path and the name before each line. The table in
  // ReportTextFor has Dutch defaults for 2 and 2304, so "Not found" and "Split" also show that the
  // companion text was used instead. 4096 has no constant and stands for an unknown code.
  const Case cases[] = {
      {1, " - Pdb is corrupt (/d/S_1.pdb)", "Error"},
      {2, " - Pdb not found (/d/S_1.pdb)", "Not found"},
      {8, " - Bad link to document", "Error"},
      {32, " - Error linking pdb (/d/S_1.pdb)", "Error"},
      {64, " - Database error:", "Error"},
      {128, " - Empty document", "Error"},
      {256, " - Fixed invalid virtual path (document has been moved to the root)", "Repaired"},
      {512, " - Could not open pdb (/d/S_1.pdb)", "Error"},
      {1024, " - Corrupt document", "Error"},
      {2052, " - Duplicate reference found: Fixed", "Repaired"},
      {2056, " - Bad link: Fixed link to document", "Repaired"},
      {2064, " - No link: Created link to document", "Repaired"},
      {2176, " - Fixed empty document: alternative sub database found", "Repaired"},
      {2304, " - Fixed multipage orphan", "Split"},
      {3072, " - Fixed corrupt document: alternative sub database found", "Repaired"},
      {5632, " - This is an empty folder", "Empty"},
      {10240, " - Fixed page numbers of multipage document", "Repaired"},
      {4096, " - Unknown error", "Error"},
  };
  QString expectedLog;
  // Each case gets an id of its own, since a second report under the same id would add no row.
  qint32 id = 100;
  for (const Case& c : cases) {
    CDatabaseTestAccess::ReportProblem(db, id, c.code, "/d/S_1.pdb", "Doc", "\\A\\");
    expectedLog += QString::number(id) + " [\\A\\Doc]" + c.line + "\r\n";
    QTreeWidgetItem* row = dbmaint::ListRows::FindByKey(&list, "ID" + QString::number(id));
    ASSERT_NE(row, nullptr) << c.code;
    EXPECT_EQ(row->text(0), "Doc");
    EXPECT_EQ(row->text(1), "\\A\\");
    // The report was given "/d/S_1.pdb"; the list shows the file name alone.
    EXPECT_EQ(row->text(2), "S_1.pdb");
    EXPECT_EQ(row->text(3), c.status) << c.code;
    // The tag holds the code itself, which tells later which report a row stands for.
    EXPECT_EQ(dbmaint::ListRows::Tag(row).toInt(), c.code);
    ++id;
  }
  // Comparing the whole log also catches extra lines, a wrong order and other line ends.
  EXPECT_EQ(dbmainttest::readText(log_), expectedLog);

  // A second report of a document: its line, but the first row stays.
  CDatabaseTestAccess::ReportProblem(db, 100, 128, "", "Doc", "\\A\\");
  EXPECT_EQ(list.topLevelItemCount(), int(std::size(cases)));
  // Id 100 was first reported with code 1, so the tag must still be 1 and not 128.
  EXPECT_EQ(dbmaint::ListRows::Tag(dbmaint::ListRows::FindByKey(&list, "ID100")).toInt(), 1);
  // Id 0: a row without key, each time.
  CDatabaseTestAccess::ReportProblem(db, 0, 5632, "", "Empty", "\\");
  CDatabaseTestAccess::ReportProblem(db, 0, 5632, "", "Empty", "\\");
  EXPECT_EQ(list.topLevelItemCount(), int(std::size(cases)) + 2);
  EXPECT_EQ(dbmaint::ListRows::Key(list.topLevelItem(list.topLevelItemCount() - 1)), "");
  EXPECT_TRUE(dbmainttest::readText(log_).endsWith("0 [\\Empty] - This is an empty folder\r\n"));

  CDatabaseTestAccess::ReportProblem(db, 1234, 128, "", "Letter", "\\Invoices\\2004\\");
  EXPECT_TRUE(
      dbmainttest::readText(log_).endsWith("1234 [\\Invoices\\2004\\Letter] - Empty document\r\n"));
}

// A document reported twice keeps its first row, unless the first told of a
// repair and the second of a problem still standing.
TEST_F(ProblemsTest, AStandingProblemTakesOverARepairedRow) {
  QTreeWidget list;
  list.setColumnCount(4);
  CDatabase db;
  db.SetProblemList(&list);
  // The first code gives way only if its status tells of a repair and the second is a problem
  // other than an empty folder. So 2304 yields to 1024, but 256 stays when 5632 follows, and 5632,
  // being no repair, stays when 8 follows.
  const struct {
    dbmaint::ProblemCode first, second, shown;
    const char* status;
  } cases[] = {
      {256, 128, 128, "Error"},        {2056, 2, 2, "Not found"},
      {2304, 1024, 1024, "Error"},     {1, 128, 1, "Error"},
      {2056, 256, 2056, "Repaired"},   {128, 2176, 128, "Error"},
      {5632, 8, 5632, "Empty"},        {256, 5632, 256, "Repaired"},
  };
  qint32 id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    CDatabaseTestAccess::ReportProblem(db, id, c.first, "/d/S_1.pdb", "Doc", "\\A\\");
    CDatabaseTestAccess::ReportProblem(db, id, c.second, "/d/S_2.pdb", "Other", "\\");
    QTreeWidgetItem* row = dbmaint::ListRows::FindByKey(&list, "ID" + QString::number(id));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(dbmaint::ListRows::Tag(row).toInt(), c.shown);
    EXPECT_EQ(row->text(3), c.status);
    // The second report names another document, folder and file. The row keeps those of the first
    // even where the code and status were replaced.
    EXPECT_EQ(row->text(0) + row->text(1) + row->text(2), "Doc\\A\\S_1.pdb");
    ++id;
  }
  EXPECT_EQ(list.topLevelItemCount(), int(std::size(cases)));
}

TEST_F(ProblemsTest, VirtualPathsAndParents) {
  const qint32 invoices = addRow("Invoices", 0, true);
  const qint32 year = addRow("2004", invoices, true);
  const qint32 letter = addRow("Letter", year);
  const qint32 top = addRow("Top");
  const qint32 lost = addRow("Lost", 9999);
  const qint32 self = addRow("Self", 0, true);
  // A folder that is its own parent counts as lying at the top level: its parent reads as 0, and
  // the document in it gets "\Self\" without a problem.
  run("UPDATE Folders SET Parent = ?1 WHERE ID = ?1", {self});
  const qint32 inSelf = addRow("InSelf", self);
  const qint32 a = addRow("A", 0, true);
  const qint32 b = addRow("B", a, true);
  // Closes a loop, A in B and B in A. Both rows must exist before either can name the other, hence
  // the update afterwards.
  run("UPDATE Folders SET Parent = ?1 WHERE ID = ?2", {b, a});
  const qint32 cycled = addRow("Cycled", b);
  const qint32 nullParent = addRow("NullParent");
  run("UPDATE Folders SET Parent = NULL WHERE ID = ?1", {nullParent});
  // Chains of 128 and 129 folders.
  qint32 parent = 0;
  qint32 at128 = 0;
  // Each folder goes into the one before it. The document at depth 128 still has a valid path; one
  // folder deeper the chain counts as broken and gives 256, which also bounds the walk through a
  // loop.
  for (int depth = 1; depth <= 129; ++depth) {
    parent = addRow("F", parent, true);
    if (depth == 128) at128 = addRow("Deep128", parent);
  }
  const qint32 at129 = addRow("Deep129", parent);

  CDatabase db;
  openMain(db);
  struct Case {
    qint32 id;
    dbmaint::ProblemCode code;
    QString path;
  };
  // A null path means that only the code and the leading backslash are checked. A missing parent,
  // a loop, a chain that is too long and an unknown id all give 256, while a NULL parent counts as
  // the top level.
  const Case cases[] = {
      {letter, 0, "\\Invoices\\2004\\"},
      {top, 0, "\\"},
      {lost, 256, "\\"},
      {inSelf, 0, "\\Self\\"},
      {cycled, 256, QString()},
      {nullParent, 0, "\\"},
      {at128, 0, QString()},
      {at129, 256, QString()},
      {424242, 256, "\\"},
  };
  for (const Case& c : cases) {
    // Starts with a text no case expects, so a path left unset is noticed.
    QString path = "old";
    EXPECT_EQ(db.VirtualDocumentPath(c.id, path), c.code) << c.id;
    if (!c.path.isNull()) {
      EXPECT_EQ(path, c.path) << c.id;
    }
    EXPECT_TRUE(path.startsWith("\\")) << c.id;
  }
  // An unknown id gives -1, apart from the 0 that stands for the top level and is also the answer
  // for ids of 0 and below.
  EXPECT_EQ(CDatabaseTestAccess::GetParentId(db, 424242), -1);
  EXPECT_EQ(CDatabaseTestAccess::GetParentId(db, top), 0);
  EXPECT_EQ(CDatabaseTestAccess::GetParentId(db, self), 0);
  EXPECT_EQ(CDatabaseTestAccess::GetParentId(db, letter), year);
  EXPECT_EQ(CDatabaseTestAccess::GetParentId(db, 0), 0);
  EXPECT_EQ(CDatabaseTestAccess::GetParentId(db, -3), 0);

  // Without an open database the answer is 0 and the path is left alone, so 0 by itself does not
  // prove that the path was filled.
  CDatabase closed;
  QString untouched = "kept";
  EXPECT_EQ(closed.VirtualDocumentPath(letter, untouched), 0);
  EXPECT_EQ(untouched, "kept");
}

TEST_F(ProblemsTest, DocumentInfoJoinsWordsAndFormatsTheDate) {
  // The empty words, between the others and at the end, must vanish without leaving a separator:
  // a, "", b, "", "" becomes "a; b".
  const qint32 id = addRow("Letter", 0, false, 0, {"a", "", "b", "", ""});
  run("UPDATE Folders SET Notes = 'n', Date = '20040315', Postal = '1234 AB' WHERE ID = ?1", {id});
  CDatabase db;
  openMain(db);
  QString name, words, notes, date, zip;
  db.DocumentInfo(id, name, words, notes, date, zip);
  EXPECT_EQ(name, "Letter");
  EXPECT_EQ(words, "a; b");
  EXPECT_EQ(notes, "n");
  // Compared with the formatter's own result, so the test does not depend on the display format.
  EXPECT_EQ(date, dbmaint::CustomDate::FormatDisplayDate("20040315"));
  EXPECT_EQ(zip, "1234 AB");
  // One string serves as all five outputs, so a single check shows that an unknown id leaves them
  // untouched.
  QString keep = "k";
  db.DocumentInfo(99999, keep, keep, keep, keep, keep);
  EXPECT_EQ(keep, "k");
}

TEST_F(ProblemsTest, RemoveDocDeletesRowsAndAnswersByTheFoldersDelete) {
  dbmaint::g_sLogFileName = log_;
  const QString sub = folder_ + "/Archive_1.pdb";
  const qint32 subId = makeSub(sub);
  const qint32 withPicture = addRow("Pic", 0, false, subId);
  putPicture(sub, withPicture, "bytes");
  // This sub database is listed, but makeSub is not called for its file. The removal must still
  // succeed, because the answer rests on the Folders row and not on the picture.
  const qint32 missingSub = addRow("NoSub", 0, false, addDatabase(folder_ + "/Archive_9.pdb"));
  CDatabase db;
  openMain(db);
  EXPECT_TRUE(db.RemoveDoc(withPicture));
  EXPECT_TRUE(db.RemoveDoc(missingSub));
  EXPECT_FALSE(db.RemoveDoc(withPicture));  // gone already
  // Rows under ids 0 and below are never removed.
  putPicture(sub, 0, "zero");
  putPicture(sub, -4, "negative");
  EXPECT_FALSE(db.RemoveDoc(0));
  EXPECT_FALSE(db.RemoveDoc(-4));
  db.m_AdoCnPdb.reset();
  EXPECT_EQ(count(sub, "SELECT count(*) FROM Pictures WHERE ID <= 0"), 2);
  db.m_AdoCnMain.reset();
  EXPECT_EQ(count(sub, "SELECT count(*) FROM Pictures WHERE ID > 0"), 0);
  EXPECT_EQ(count(main_, "SELECT count(*) FROM Folders"), 0);
  CDatabase closed;
  EXPECT_FALSE(closed.RemoveDoc(1));
}

// The rows go first, all of them or none, and the pictures only after
// them; a multipage document goes whole.
TEST_F(ProblemsTest, RemoveDocDeletesRowsBeforePicturesAndMultipageDocumentsWhole) {
  dbmaint::g_sLogFileName = log_;
  const QString sub = folder_ + "/Archive_1.pdb";
  const qint32 subId = makeSub(sub);
  // Builds a document of three pages: the head has Template1 'MP' and page 1, the others 'MC' with
  // the head's id and pages 2 and 3. With head 7 they carry 'MC7'. The head's id must be known
  // first, and it comes first in the result, so doc[0] is the head.
  const auto multipage = [&](const QString& name) {
    std::vector<qint32> ids{addRow(name, 0, false, subId)};
    run("UPDATE Folders SET Template1 = 'MP', Page = 1 WHERE ID = ?1", {ids[0]});
    for (int page = 2; page <= 3; ++page) {
      ids.push_back(addRow(name + " page", 0, false, subId));
      run("UPDATE Folders SET Template1 = ?1, Page = ?2 WHERE ID = ?3",
          {"MC" + QString::number(ids[0]), page, ids.back()});
    }
    for (const qint32 id : ids) putPicture(sub, id, "page " + QByteArray::number(id));
    return ids;
  };
  const auto rows = [&](const std::vector<qint32>& ids) {
    qint64 n = 0;
    for (const qint32 id : ids) n += count(main_, "SELECT count(*) FROM Folders WHERE ID = ?1", {id});
    return n;
  };
  const auto pictures = [&](const std::vector<qint32>& ids) {
    qint64 n = 0;
    for (const qint32 id : ids) n += count(sub, "SELECT count(*) FROM Pictures WHERE ID = ?1", {id});
    return n;
  };
  struct Case {
    const char* what;
    const char* trigger;  // makes the rows' delete fail; none: it succeeds
  };
  // The triggers tell head from page by the first two letters of Template1. RAISE(ABORT) makes the
  // delete fail with an error, once at the head and once at a page, so both places are shown to
  // leave the document whole.
  const Case cases[] = {
      {"the head's row refused", "CREATE TRIGGER refuse BEFORE DELETE ON FOLDERS WHEN substr("
                                 "OLD.TEMPLATE1, 1, 2) = 'MP' BEGIN SELECT RAISE(ABORT, 'locked'); END"},
      {"a page's row refused", "CREATE TRIGGER refuse BEFORE DELETE ON FOLDERS WHEN substr("
                               "OLD.TEMPLATE1, 1, 2) = 'MC' BEGIN SELECT RAISE(ABORT, 'locked'); END"},
      {"nothing refused", nullptr},
  };
  // A second document of the same shape in the same sub database shows that a removal touches no
  // other document's pages.
  const std::vector<qint32> other = multipage("Other");
  QStringList refused;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<qint32> doc = multipage("Doc");
    // The trigger of the case before has to go first: its name is used again, and the last case
    // must run without one.
    dbmainttest::rawSql(main_, "DROP TRIGGER IF EXISTS refuse");
    if (c.trigger) dbmainttest::rawSql(main_, c.trigger);
    {
      // The block ends the life of db before the rows and pictures are counted.
      CDatabase db;
      db.m_nVersion = 5;
      openMain(db);
      EXPECT_EQ(db.RemoveDoc(doc[0]), c.trigger == nullptr);
    }
    if (c.trigger) refused << QString::number(doc[0]) + " - Error removing (";
    // All or nothing: after a refusal all three rows and all three pictures remain, which also
    // shows that no picture is deleted ahead of its row.
    const qint64 left = c.trigger ? 3 : 0;
    EXPECT_EQ(rows(doc), left);
    EXPECT_EQ(pictures(doc), left);
    EXPECT_EQ(rows(other), 3);
    EXPECT_EQ(pictures(other), 3);
  }
  for (const QString& line : refused) EXPECT_TRUE(dbmainttest::readText(log_).contains(line)) << line.toStdString();
}

TEST(ProblemDescription, TextsByCode) {
  using dbmaint::ProblemDescriptionFor;
  EXPECT_EQ(ProblemDescriptionFor(2, "/data/Archive.dat", "Archive_3.pdb"),
            "The sub database Archive_3.pdb of this document was not found. Place the file in the "
            "folder /data and check the database again.");
  EXPECT_EQ(ProblemDescriptionFor(4096, "", ""), "Unknown problem (code 4096).");
  EXPECT_EQ(ProblemDescriptionFor(2304, "", ""),
            "This was an unreachable page of a multipage document. The page has been made a single "
            "document.");
  EXPECT_EQ(ProblemDescriptionFor(512, "", "S_1.pdb"),
            "The sub database S_1.pdb of this document could not be opened.");
  EXPECT_EQ(ProblemDescriptionFor(18432, "", "S_0.pdb"),
            "This document referred to the sub database S_0.pdb, which cannot hold documents. The "
            "document has been removed from the database.");
  // A "%s" left in a text would mean that an argument was not filled in.
  for (int code : {1, 8, 32, 64, 128, 256, 1024, 2052, 2056, 2064, 2176, 3072, 5632, 10240, 18432}) {
    const QString text = ProblemDescriptionFor(code, "/d/A.dat", "A_1.pdb");
    EXPECT_FALSE(text.isEmpty()) << code;
    EXPECT_FALSE(text.contains("%s")) << code;
    EXPECT_NE(text, "Resources not found") << code;
  }
}

}  // namespace
