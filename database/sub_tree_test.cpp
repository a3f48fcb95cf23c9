// Subtree listing, LIKE escaping and the scan numbering.

#include "database/sub_tree.h"

#include <gtest/gtest.h>

#include "database/scan_numbering.h"
#include "database/test_archive.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_log.h"

namespace {

using DAOImpl::SubTreeItem;

// Lists through a vector that already holds one entry, checks that this entry is untouched and
// returns the IDs appended after it.
class SubTreeTest : public storetest::ArchiveTest {
 protected:
  std::vector<qint32> ids(qint32 folder, bool foldersOnly, bool skipPages) {
    std::vector<SubTreeItem> items(1);  // element 0 belongs to the caller
    items[0].ID = -99;
    DAOImpl::DBGetSubTree(folder, items, foldersOnly, false, skipPages);
    EXPECT_EQ(items[0].ID, -99);
    std::vector<qint32> out;
    for (size_t i = 1; i < items.size(); ++i) out.push_back(items[i].ID);
    return out;
  }
};

// Top holds A and Doc; A holds Head, its second page and Sub; Sub holds Pdf and another page. A
// folder's children come as one block before the first child's subtree, so doc stands ahead of
// head.
TEST_F(SubTreeTest, DepthFirstWithFlagsAtEveryDepth) {
  openArchive();
  const qint32 top = addRow("Top", 0, true);
  const qint32 a = addRow("A", top, true);
  const qint32 doc = addRow("Doc", top);
  const qint32 head = addRow("Head", a, false, "MP[Head - 001]");
  const qint32 page2 = addRow("Head - 002", a, false, QString("MC%1").arg(head));
  const qint32 sub = addRow("Sub", a, true);
  const qint32 pdf = addRow("Pdf", sub, false, "FFSTR_PDF");
  // The page filter reads just the MC prefix, so the number after it plays no part.
  const qint32 page3 = addRow("Other - 002", sub, false, "MC999");
  const qint32 other = addRow("Loose", 0);

  EXPECT_EQ(ids(top, false, false), (std::vector<qint32>{a, doc, head, page2, sub, pdf, page3}));
  EXPECT_EQ(ids(top, false, true), (std::vector<qint32>{a, doc, head, sub, pdf}));
  EXPECT_EQ(ids(top, true, false), (std::vector<qint32>{a, sub}));
  EXPECT_EQ(ids(0, true, false), (std::vector<qint32>{top, a, sub}));
  // Nine rows less the two MC pages leave seven.
  EXPECT_EQ(ids(0, false, true).size(), 7u);
  EXPECT_NE(std::find(ids(0, false, true).begin(), ids(0, false, true).end(), other),
            ids(0, false, true).end());

  std::vector<SubTreeItem> items(1);
  // Runs with bDoEvents set, which ids() never does.
  DAOImpl::DBGetSubTree(sub, items, false, true, false);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[1].IsStoredFile);
  EXPECT_FALSE(items[1].IsFolder);
  EXPECT_FALSE(items[2].IsStoredFile);  // "MC..." is a page, not a stored file
}

TEST_F(SubTreeTest, AParentCycleEnds) {
  TestLog log;
  openArchive();
  const qint32 a = addRow("A", 0, true);
  const qint32 b = addRow("B", a, true);
  const qint32 c = addRow("C", b, true);
  // The loop is closed last, since each row needs its parent's ID when it is added.
  g_dbMain.execute("UPDATE FOLDERS SET PARENT = ?1 WHERE ID = ?2", {c, a});  // a -> b -> c -> a
  const qint32 self = addRow("Self", 0, true);
  // ?1 stands in both places, so the row becomes its own parent.
  g_dbMain.execute("UPDATE FOLDERS SET PARENT = ?1 WHERE ID = ?1", {self});

  EXPECT_EQ(ids(a, false, false), (std::vector<qint32>{b, c}));
  EXPECT_EQ(ids(self, false, false), std::vector<qint32>{});
  EXPECT_TRUE(log.text().contains("listed below itself"));
}

// Each character is wrapped on its own and the added brackets are not wrapped again. In [*] the
// opening bracket becomes [[], the star [*], and the closing bracket stays bare.
TEST(EscapeLikePattern, WrapsEveryWildcardOnce) {
  const std::pair<QString, QString> cases[] = {
      {"Scan", "Scan"},           {"Nota #", "Nota [#]"},
      {"Scan [A]", "Scan [[]A]"}, {"a*b?c!d$e%f", "a[*]b[?]c[!]d[$]e[%]f"},
      {"[*]", "[[][*]]"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(User::EscapeLikePattern(in), out) << in.toStdString();
}

TEST_F(SubTreeTest, HighestScanIndex) {
  TestLog log;
  openArchive();
  const qint32 f = addRow("F", 0, true);
  const qint32 g = addRow("G", 0, true);
  const qint32 h = addRow("H", 0, true);
  const qint32 k = addRow("K", 0, true);
  for (const char* n : {"Scan 0007", "Scan 0012", "Scan 012"}) addRow(n, f);
  for (const char* n : {"Scan 009", "Scan 015", "Nota # 0031", "Client's 0002"}) addRow(n, g);
  // None of these counts for h, which expects 0: two digits are too few, a letter follows the
  // number, or the name differs.
  for (const char* n : {"Scan 12", "Scan 0012a", "Scanx 0050"}) addRow(n, h);
  // A folder is not counted, though its name fits.
  addRow("Scan 0099", h, true);
  addRow("Scan 0013", k);
  addRow("Scan [A] 0004", f);
  addRow("Scan B 0009", f);
  addRow("Scan 0003", 0);
  // Must not count for Škener, which expects 5: S and Š differ, while the case of scan and Scan
  // does not matter.
  addRow("Skener 0042", f);
  addRow("Škener 0005", f);
  // Names too long for their number are stored cut in front.
  const QString long48(48, 'n'), long50 = "ab" + QString(48, 'n');
  // 48 characters and 4 more make 52, so the cut leaves 46 n before the number; the search must
  // still find 2 for the full name.
  for (const char* number : {" 001", " 002"}) addRow((long48 + number).right(50), g);
  // 50 and 5 make 55: the cut takes "ab" and three n, leaving 45 n and the number.
  addRow((long50 + " 1234").right(50), k);
  // Five digits count as well, and win over 0013 in the same folder.
  addRow("Scan 10000", k);

  struct Case {
    qint32 parent;
    QString name;
    int expected;
  } cases[] = {
      {f, "Scan", 12}, {g, "Scan", 15},    {g, "Nota #", 31}, {g, "Client's", 2}, {h, "Scan", 0},
      {0, "Scan", 3},  {f, "Scan [A]", 4}, {f, "Škener", 5},  {f, "scan", 12},
      {g, long48, 2},  {k, long50, 1234},   {k, "Scan", 10000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(database::HighestScanIndex(c.parent, c.name), c.expected) << c.name.toStdString();
  }
  // The log shows the name in its escaped form.
  EXPECT_TRUE(log.text().contains("Highest index for Nota [#] = 31"));
}

}  // namespace
