// The entry of a hit row by its kind, and the summary of a run.
#include "search/hit_entry.h"

#include <gtest/gtest.h>

#include "folders/folders_test_util.h"
#include "folders/item_keys.h"
#include "platform/dao/database.h"

namespace {

// The arguments are not in HitRow's order: Template1 comes third and Page fourth, and the return
// puts them in place. The defaults describe a document with Page 1, dated 20040105, under parent
// 5.
search::HitRow row(QVariant id, QVariant name, QVariant t1, QVariant page = 1,
                   QVariant isFolder = 0, QVariant date = "20040105", QVariant parent = 5) {
  return {id, name, date, parent, isFolder, t1, page};
}

// Covers each branch of MakeHitEntry: a folder, plain documents, kinds told apart by exact text, a
// multipage head, its follow-up pages, and "MC" texts without a usable head id.
TEST(HitEntry, KindsKeysTextsAndImages) {
  // A follow-up page's key holds a NUL character between the head id and the page. It is joined in
  // as a QString because a NUL inside a plain literal would end the text there.
  const QString nul(QChar(0));
  struct Case {
    search::HitRow row;
    bool listed;
    QString key;
    QString text;
    int image;
    std::int32_t tag;
    // The expected headId: 57 for the follow-up pages and 0 elsewhere, the head row 57 itself
    // included.
    std::int32_t head;
  } cases[] = {
      {row(7, "Invoices", QVariant(), 1, -1), true, "FK7", "Invoices", 1, 7, 0},
      {row(8, "Scan", QVariant()), true, "PK8", "Scan", 2, 8, 0},
      {row(9, "Scan", ""), true, "PK9", "Scan", 2, 9, 0},
      {row(10, "a", "FFSTR_PDF"), true, "PY10", "a", 4, 10, 0},
      {row(11, "a", "FFSTR_DOC"), true, "DY11", "a", 5, 11, 0},
      {row(12, "a", "FFSTR_TXT"), true, "TY12", "a", 6, 12, 0},
      {row(13, "a", "FFSTR_RTF"), true, "RY13", "a", 5, 13, 0},
      {row(14, "a", "FFSTR_HTM"), true, "HY14", "a", 7, 14, 0},
      {row(15, "a", "ffstr_pdf"), true, "UK15", "a", 8, 15, 0},  // case counts
      {row(16, "a", "FFSTR_UDFA"), true, "UK16", "a", 8, 16, 0},
      {row(17, "a", "mp"), true, "UK17", "a", 8, 17, 0},
      {row(57, "Invoice", "MP"), true, "MK57", "Invoice - 01", 9, 57, 0},
      {row(58, "p3", "MC57", 3), true, "MK57" + nul + "3", " - 03", 9, 57, 57},
      {row(59, "p100", "MC57", 100), true, "MK57" + nul + "100", " - 100", 9, 57, 57},
      {row(60, "p", "MC+57", 4), true, "MK57" + nul + "4", " - 04", 9, 57, 57},
      {row(61, "p", "MCx", 2), false, "", "", 0, 61, 0},
      {row(62, "p", "MC", 2), false, "", "", 0, 62, 0},
      {row(63, "p", "MC99999999999", 2), false, "", "", 0, 63, 0},
      {row(64, "p", "MC 57", 2), false, "", "", 0, 64, 0},
      {row(65, QVariant(), "FFSTR_PDF"), true, "PY65", "", 4, 65, 0},
  };
  for (const Case& c : cases) {
    const search::HitEntry e = search::MakeHitEntry(c.row);
    SCOPED_TRACE(c.row.id.toString().toStdString());
    EXPECT_EQ(e.listed, c.listed);
    // For an unlisted row only the flag counts, so the key, text, image and tag given in its case
    // are not compared.
    if (!c.listed) continue;
    EXPECT_EQ(e.key, c.key);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.image, c.image);
    EXPECT_EQ(e.tag, c.tag);
    EXPECT_EQ(e.headId, c.head);
  }
}

// Separates the bad values an entry survives, a junk date or Parent, from those that throw, a bad
// ID or a follow-up page's bad Page.
TEST(HitEntry, DatesParentsAndBadValues) {
  search::HitEntry folder = search::MakeHitEntry(row(7, "F", QVariant(), 1, -1, "20040105"));
  // The folder row has a stored date, yet its cell is a single space and its key the bare prefix.
  EXPECT_EQ(folder.date, " ");
  EXPECT_EQ(folder.dateKey, "DT");
  EXPECT_TRUE(folder.folder);
  search::HitEntry dated = search::MakeHitEntry(row(8, "D", QVariant(), 1, 0, "20040105"));
  // Checks only that some display text was made, not its format; the sort key below is compared
  // exactly.
  EXPECT_FALSE(dated.date.trimmed().isEmpty());
  EXPECT_EQ(dated.dateKey, "DT20040105");
  EXPECT_TRUE(dated.hasParent);
  EXPECT_EQ(dated.parent, 5);
  search::HitEntry undated = search::MakeHitEntry(row(9, "D", QVariant(), 1, 0, QVariant(), QVariant()));
  EXPECT_EQ(undated.date, "");
  EXPECT_EQ(undated.dateKey, "DT");
  EXPECT_FALSE(undated.hasParent);
  // Two bad values in one row: "junk" goes into the date key unchanged, and "abc" as Parent is
  // recorded as 13 without a throw.
  search::HitEntry junk = search::MakeHitEntry(row(10, "D", QVariant(), 1, 0, "junk", "abc"));
  EXPECT_EQ(junk.dateKey, "DTjunk");
  EXPECT_EQ(junk.parentError, 13);  // the Location step fails, the entry stays

  // Gives 0 when nothing is thrown, so an expected 94 or 13 also proves that the call failed.
  auto number = [](const search::HitRow& r) {
    try {
      search::MakeHitEntry(r);
    } catch (const dao::DaoError& e) {
      return e.number();
    }
    return 0;
  };
  EXPECT_EQ(number(row(11, "p", "MC57", QVariant())), 94);  // a page without Page
  EXPECT_EQ(number(row(12, "p", "MC57", "two")), 13);
  EXPECT_EQ(number(row("x", "p", QVariant())), 13);
  EXPECT_EQ(number(row(QVariant(), "p", QVariant())), 94);
  // Any non-zero number makes a folder, so 1 counts as well as -1; Null and "yes" do not.
  EXPECT_TRUE(search::IsFolderRow(row(1, "", QVariant(), 1, 1)));
  EXPECT_FALSE(search::IsFolderRow(row(1, "", QVariant(), 1, QVariant())));
  EXPECT_FALSE(search::IsFolderRow(row(1, "", QVariant(), 1, "yes")));
}

// Lists all seven fields, as HitRow has no comparison of its own. A field added to HitRow must be
// added here, or the two readers could differ in it unnoticed.
QVariantList cells(const search::HitRow& r) {
  return {r.id, r.name, r.date, r.parent, r.isFolder, r.template1, r.page};
}

// Reads every row of sql both ways; the error number of the first failed
// read (0 when none), which must be the same both ways.
int readBothWays(dao::Database& db, const QString& sql, int& rows) {
  // Two recordsets over the same query, one for each way of reading. They must be moved together
  // so that both stand on the same row.
  dao::Recordset byName = db.openForwardOnly(sql);
  dao::Recordset once = db.openForwardOnly(sql);
  // Built once before the loop. It holds a reference to the recordset, so each moveNext on that
  // recordset shows in the next read().
  const search::HitReader reader(once);
  rows = 0;
  for (; !byName.eof(); byName.moveNext(), once.moveNext(), ++rows) {
    // The errors are caught separately, so a failure on one side only shows up as a difference in
    // numbers instead of ending the comparison.
    int expected = 0, got = 0;
    search::HitRow a, b;
    try {
      a = search::ReadHitRow(byName);
    } catch (const dao::DaoError& e) {
      expected = e.number();
    }
    try {
      b = reader.read();
    } catch (const dao::DaoError& e) {
      got = e.number();
    }
    EXPECT_EQ(got, expected) << qPrintable(sql);
    // Leaves at the first failed row, before the step that counts it, so rows is 0 when the first
    // row fails.
    if (expected != 0) return expected;
    EXPECT_EQ(cells(b), cells(a)) << qPrintable(sql) << " row " << rows;
  }
  // The loop watches only the by-name recordset; this shows that the other ended at the same row.
  EXPECT_TRUE(once.eof());
  return 0;
}

// Compares HitReader with ReadHitRow over queries that add a column, reverse the order, leave out
// Page, or lack the required Template1. The last makes the reader fall back to reading by name,
// and both ways must give 3265.
TEST(HitEntry, ReaderReadsAsReadHitRow) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const auto f = folderstest::AddFolder(db, "Mail");
  const auto head = folderstest::Add(db, {"Invoice", f, false, "MP", "20040301"});
  folderstest::Add(db, {"p2", f, false, QStringLiteral("MC%1").arg(head), "", 2});
  folderstest::Add(db, {"Letter", 0, false, "FFSTR_PDF"});
  struct Case {
    QString sql;
    int error;  // of the first row
    bool pageNull;
  } cases[] = {
      {"SELECT ID, Name, Date, Parent, Notes, IsFolder, Template1, Page FROM Folders ORDER BY ID", 0, false},
      {"SELECT Page, Template1, IsFolder, Parent, Date, Name, ID FROM Folders ORDER BY ID", 0, false},
      {"SELECT ID, Name, Date, Parent, IsFolder, Template1 FROM Folders ORDER BY ID", 0, true},
      {"SELECT ID, Name, Date, Parent, IsFolder FROM Folders ORDER BY ID", 3265, false},
  };
  for (const Case& c : cases) {
    int rows = 0;
    EXPECT_EQ(readBothWays(db, c.sql, rows), c.error) << qPrintable(c.sql);
    // Four rows were added above, and a query that works must visit them all. A failing query
    // stops early, so its count is not checked.
    if (c.error == 0) {
      EXPECT_EQ(rows, 4) << qPrintable(c.sql);
    }
    // The comparison above shows only that both ways agree; this shows that the value they agree
    // on for an absent Page is Null.
    if (c.pageNull) {
      dao::Recordset rs = db.openForwardOnly(c.sql);
      EXPECT_TRUE(search::HitReader(rs).read().page.isNull());
    }
  }
}

// Without hits the folders-only flag makes no difference. With hits, each count picks its own
// singular or plural, and a folders-only search drops the documents part.
TEST(SearchSummary, NoHitsSingularsPluralsAndFoldersOnly) {
  struct Case {
    std::int64_t documents, folders;
    bool foldersOnly;
    QString text;
  } cases[] = {
      {0, 0, false, "Search results: No documents were found"},
      {0, 0, true, "Search results: No documents were found"},
      {1, 1, false, "Search results: ( 1 document and 1 folder found )"},
      {12, 1, false, "Search results: ( 12 documents and 1 folder found )"},
      {3, 0, false, "Search results: ( 3 documents and 0 folders found )"},
      {0, 2, true, "Search results: ( 2 folders found )"},
      {100000, 0, false, "Search results: ( 100000 documents and 0 folders found )"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(search::SearchSummary(c.documents, c.folders, c.foldersOnly), c.text);
}

}  // namespace
