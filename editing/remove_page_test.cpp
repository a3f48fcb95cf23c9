#include "editing/remove_page.h"

#include <gtest/gtest.h>

#include "database/dao_session.h"
#include "database/document_kind.h"
#include "editing/delete_rows.h"
#include "editing/delete_test_archive.h"
#include "editing/raw_sql_for_tests.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_log.h"

namespace {

using deletetest::DeleteArchiveTest;
using editing::DBDeleteFromMultiPage;

class RemovePage : public DeleteArchiveTest {
 protected:
  // Invoice of `pages` pages, its pictures alternating over sub databases 1 and 2.
  QList<qint32> invoice(int pages) {
    const QList<qint32> ids = addDocument("Invoice", 0, pages, {1, 2});
    g_dbMain.execute("UPDATE FOLDERS SET WORD1 = 'w1', WORD2 = 'w2', POSTAL = '1234', NOTES = 'n', "
                     "[DATE] = '2024-01-02' WHERE ID = ?1",
                     {ids[0]});
    return ids;
  }
  static qint32 subOf(int index) { return index % 2 ? 2 : 1; }
};

TEST_F(RemovePage, PageOneHandsTheHeadRoleToPageTwo) {
  TestLog log;
  const QList<qint32> ids = invoice(3);
  qint32 nId = ids[0], nPage = 1;
  QString asked;
  ASSERT_TRUE(DBDeleteFromMultiPage(nId, nPage, [&](const QString& name) {
    asked = name;
    return true;
  }));
  EXPECT_EQ(asked, "Invoice");
  EXPECT_EQ(nId, ids[1]);
  EXPECT_EQ(nPage, 1);
  EXPECT_FALSE(hasRow(ids[0]));
  EXPECT_EQ(pictureIn(1, ids[0]).toString(), "<no row>");
  EXPECT_EQ(field(ids[1], "NAME").toString(), "Invoice");
  EXPECT_EQ(field(ids[1], "TEMPLATE1").toString(), "MP[Invoice - 02]");
  EXPECT_EQ(field(ids[1], "WORD1").toString(), "w1");
  EXPECT_EQ(field(ids[1], "POSTAL").toString(), "1234");
  EXPECT_EQ(field(ids[1], "NOTES").toString(), "n");
  EXPECT_TRUE(field(ids[1], "WORD3").isNull());  // a Null of the head stays Null
  EXPECT_EQ(pageOf(ids[1]), 1);
  EXPECT_EQ(field(ids[2], "TEMPLATE1").toString(), archive::multipageFollowTemplate(ids[1]));
  EXPECT_EQ(pageOf(ids[2]), 2);
  EXPECT_EQ(pictureIn(2, ids[1]).toByteArray(), pictureOf(ids[1]));
  EXPECT_TRUE(log.text().contains(QStringLiteral("Deleted page [%1]").arg(ids[0])));
}

TEST_F(RemovePage, TheOutcomesOfEachPage) {
  struct Case {
    int pages, page;
    bool result;
    int pageOut;      // nPage afterwards
    bool sameHead;    // nId comes back as the head (else 0)
    int removedIndex; // -1: nothing removed
  };
  const QList<Case> cases{
      {3, 2, true, 2, true, 1},    // the middle page: page 3 moves up
      {3, 3, true, 2, true, 2},    // the last page: the page before is shown
      {1, 1, true, 0, true, 0},    // the only page: the document goes
      {3, 4, false, 4, false, -1}, // no such page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("page %1 of %2").arg(c.page).arg(c.pages).toStdString());
    const QList<qint32> ids = invoice(c.pages);
    qint32 nId = ids[0], nPage = c.page;
    EXPECT_EQ(DBDeleteFromMultiPage(nId, nPage), c.result);
    EXPECT_EQ(nPage, c.pageOut);
    EXPECT_EQ(nId, c.sameHead ? ids[0] : 0);
    int expectedPage = 1;
    for (int k = 0; k < ids.size(); ++k) {
      const bool gone = k == c.removedIndex;
      EXPECT_EQ(hasRow(ids[k]), !gone) << k;
      EXPECT_EQ(pictureIn(subOf(k), ids[k]).toByteArray(), gone ? QByteArray("<no row>") : pictureOf(ids[k]));
      if (!gone) {
        EXPECT_EQ(pageOf(ids[k]), expectedPage++) << k;
      }
    }
  }
}

TEST_F(RemovePage, DeclinedChangesNothing) {
  const QList<qint32> ids = invoice(2);
  qint32 nId = ids[0], nPage = 1;
  EXPECT_TRUE(DBDeleteFromMultiPage(nId, nPage, [](const QString&) { return false; }));
  EXPECT_EQ(nId, 0);
  EXPECT_TRUE(hasRow(ids[0]));
  EXPECT_EQ(field(ids[0], "TEMPLATE1").toString(), "MP[Invoice - 01]");
}

TEST_F(RemovePage, DamagedNumbering) {
  TestLog log;
  // Two rows numbered 2: the lower ID goes, the other stays page 2.
  QList<qint32> ids = invoice(3);
  g_dbMain.execute("UPDATE FOLDERS SET PAGE = 2 WHERE ID = ?1", {ids[2]});
  qint32 nId = ids[0], nPage = 2;
  EXPECT_TRUE(DBDeleteFromMultiPage(nId, nPage));
  EXPECT_FALSE(hasRow(ids[1]));
  EXPECT_TRUE(hasRow(ids[2]));
  EXPECT_EQ(pageOf(ids[2]), 2);

  // A gap: page 3 is carried by no row; nothing is renumbered.
  ids = invoice(4);
  g_dbMain.execute("UPDATE FOLDERS SET PAGE = 4 WHERE ID = ?1", {ids[2]});
  nId = ids[0];
  nPage = 3;
  EXPECT_FALSE(DBDeleteFromMultiPage(nId, nPage));
  EXPECT_EQ(nId, 0);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(hasRow(ids[k]));
  EXPECT_EQ(pageOf(ids[3]), 4);

  // Follow-up rows all numbered 1 while page 1 is to go: no page takes over.
  ids = invoice(3);
  g_dbMain.execute("UPDATE FOLDERS SET PAGE = 1 WHERE ID IN (?1, ?2)", {ids[1], ids[2]});
  nId = ids[0];
  nPage = 1;
  EXPECT_FALSE(DBDeleteFromMultiPage(nId, nPage));
  for (qint32 id : ids) EXPECT_TRUE(hasRow(id));
  EXPECT_EQ(pictureIn(1, ids[0]).toByteArray(), pictureOf(ids[0]));

  // A follow-up numbered 1 beside a real page 2: only the head goes, by its ID.
  ids = invoice(3);
  g_dbMain.execute("UPDATE FOLDERS SET PAGE = 1 WHERE ID = ?1", {ids[2]});
  g_dbMain.execute("UPDATE FOLDERS SET PAGE = 2 WHERE ID = ?1", {ids[1]});
  nId = ids[0];
  nPage = 1;
  EXPECT_TRUE(DBDeleteFromMultiPage(nId, nPage));
  EXPECT_FALSE(hasRow(ids[0]));
  EXPECT_TRUE(hasRow(ids[1]));
  EXPECT_TRUE(hasRow(ids[2]));

  // A missing head.
  nId = 999999;
  nPage = 1;
  EXPECT_FALSE(DBDeleteFromMultiPage(nId, nPage));
}

// A page whose picture cannot be deleted (a full disk), or whose rows
// cannot change, stays with every page and picture as it was; the caller
// can tell that failure from a refusal.
TEST_F(RemovePage, APictureThatCannotGoKeepsThePage) {
  struct Case {
    qint32 page;
    bool rows;  // the rows refuse, not the picture's sub database
  };
  for (const Case c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{1, true}, Case{2, true}}) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << (c.rows ? ", rows" : ", picture"));
    const QList<qint32> ids = invoice(3);
    const QString refusing = c.rows ? main_ : subPath(subOf(c.page - 1));
    if (c.rows)
      refuseRowDeletes();
    else
      refusePictureDeletes(subOf(c.page - 1));
    TestLog log;
    qint32 nId = ids[0], nPage = c.page;
    bool failed = false;
    EXPECT_FALSE(DBDeleteFromMultiPage(nId, nPage, {}, &failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(nId, 0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(hasRow(ids[k])) << k;
      EXPECT_EQ(pageOf(ids[k]), k + 1) << k;
      EXPECT_EQ(pictureIn(subOf(k), ids[k]).toByteArray(), pictureOf(ids[k])) << k;
    }
    EXPECT_EQ(field(ids[0], "NAME").toString(), "Invoice");
    EXPECT_TRUE(log.text().contains("Error removing page: Not enough space on disk. (3026)"));
    DAOImpl::DBClosePicbase();
    editingtest::RawSql(refusing, "DROP TRIGGER full");
  }
  // A refusal is no failure.
  const QList<qint32> ids = invoice(2);
  qint32 nId = ids[0], nPage = 3;
  bool failed = true;
  EXPECT_FALSE(DBDeleteFromMultiPage(nId, nPage, {}, &failed));
  EXPECT_FALSE(failed);
}

TEST_F(RemovePage, AFailureTakesEveryRowChangeBack) {
  TestLog log;
  const QList<qint32> ids = invoice(3);
  DAOImpl::DBClose();
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, true, storetest::version5()), 0);
  qint32 nId = ids[0], nPage = 1;
  EXPECT_FALSE(DBDeleteFromMultiPage(nId, nPage));
  EXPECT_EQ(nId, 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(hasRow(ids[k]));
    EXPECT_EQ(pageOf(ids[k]), k + 1);
    EXPECT_EQ(pictureIn(subOf(k), ids[k]).toByteArray(), pictureOf(ids[k]));
  }
  EXPECT_TRUE(log.text().contains("Error removing page: "));
}

}  // namespace
