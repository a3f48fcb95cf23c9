// The pages of a multipage document, in one order for every reader.

#include "database/document_pages.h"

#include <gtest/gtest.h>

#include "database/document_kind.h"
#include "foundations/program_state/database_globals.h"
#include "database/test_archive.h"

namespace {

class DocumentPagesTest : public storetest::ArchiveTest {
 protected:
  qint32 addPage(const QString& name, const QVariant& template1, const QVariant& page) {
    const qint32 id = addRow(name, 0, false, template1);
    g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PAGE = ?1 WHERE ID = ?2"), {page, id});
    return id;
  }
};

// Rows written out of page order, a page number given twice and a head
// whose own Page is not the lowest: the head first when asked, then by
// Page, then by ID; other documents' pages never.
TEST_F(DocumentPagesTest, HeadFirstThenByPageThenId) {
  openArchive();
  const qint32 head = addPage("Doc - 001", archive::multipageHeadTemplate("Doc - 001"), 5);
  const QString follow = archive::multipageFollowTemplate(head);
  const qint32 p3 = addPage("Doc - 003", follow, 3);
  const qint32 p2a = addPage("Doc - 002", follow, 2);
  const qint32 p2b = addPage("Doc - 002b", follow, 2);
  const qint32 p1 = addPage("Doc - 00x", follow, 1);
  addPage("Other - 002", archive::multipageFollowTemplate(head + 100), 1);
  addPage("Prefix - 002", follow + "0", 1);  // "MC<head>0" is another head's page

  const std::vector<qint32> withHead{head, p1, p2a, p2b, p3};
  const std::vector<qint32> without{p1, p2a, p2b, p3};
  EXPECT_EQ(archive::DocumentPageIds(g_dbMain, head, true), withHead);
  EXPECT_EQ(archive::DocumentPageIds(g_dbMain, head, false), without);

  const std::vector<archive::DocumentPageRow> rows = archive::DocumentPages(g_dbMain, head, true);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].page, "5");
  EXPECT_EQ(rows[4].page, "3");
}

TEST_F(DocumentPagesTest, MissingHeadGivesItsPagesOnly) {
  openArchive();
  const qint32 orphan = addPage("Orphan - 002", archive::multipageFollowTemplate(4711), QVariant());
  EXPECT_EQ(archive::DocumentPageIds(g_dbMain, 4711, true), std::vector<qint32>{orphan});
  const std::vector<archive::DocumentPageRow> rows = archive::DocumentPages(g_dbMain, 4711, false);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].page.isEmpty());
  EXPECT_TRUE(archive::DocumentPageIds(g_dbMain, 1, false).empty());
}

}  // namespace
