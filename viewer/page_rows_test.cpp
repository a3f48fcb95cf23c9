/*
 * Runs the page row queries against an archive in a scratch directory, and the size test on plain
 * numbers. The archive tests add a head row, build the "MC" mark from its ID and store follow-up
 * rows under that mark. They then compare the order, the sizes and the flags that come back.
 */
#include "viewer/page_rows.h"

#include <gtest/gtest.h>

#include "testsupport/test_environment.h"
#include "viewer/testing/viewer_archive.h"
#include "viewer/viewer_math.h"

namespace viewer {
namespace {

using viewertest::ViewerArchive;

TEST(PageRows, HeadFirstThenPageOrderWithSizesThatCount) {
  ViewerArchive archive(testsupport::makeScratchDir());
  const qint32 head = archive.addRow({}, QStringLiteral("MP[Doc]"), 1, 850, 1100);
  const QString mc = QStringLiteral("MC%1").arg(head);
  // Stored out of order; one follow-up claims page 1 as well, one page 0.
  const qint32 p3 = archive.addRow({}, mc, 3, -5, 1100);      // negative
  const qint32 p1b = archive.addRow({}, mc, 1, 200000, 10);   // beyond the limit
  const qint32 p2 = archive.addRow({}, mc, 2, 20000, 20000);  // 400 Mpixel
  const qint32 p0 = archive.addRow({}, mc, 0, 640, 480);
  archive.addRow({}, QStringLiteral("MC%1").arg(head + 100), 2, 1, 1);  // another document

  const PageRows rows = readPageRows(archive.main(), head);
  ASSERT_TRUE(rows.headFound);
  EXPECT_FALSE(rows.truncated);
  std::vector<qint32> ids;
  for (const PageRow& r : rows.rows) ids.push_back(r.id);
  // The head leads although p0 has the lower page number. p1b shares page 1 with the head and
  // still comes after p0; the other document's row is absent.
  EXPECT_EQ(ids, (std::vector<qint32>{head, p0, p1b, p2, p3}));
  EXPECT_EQ(rows.rows[0].width, 850);
  EXPECT_EQ(rows.rows[1].width, 640);
  // These are p1b, p2 and p3. The height of p3 is a valid 1100 but reads as 0 because its width is
  // negative.
  for (int i : {2, 3, 4}) {
    EXPECT_EQ(rows.rows[i].width, 0) << i;
    EXPECT_EQ(rows.rows[i].height, 0) << i;
  }
  // The order is by ID, not by page, so p3 comes first: it was added before the others.
  EXPECT_EQ(unmeasuredRows(archive.main(), head), (std::vector<qint32>{p3, p1b, p2}));

  storeSize(archive.main(), p3, 850, 1100);
  EXPECT_EQ(unmeasuredRows(archive.main(), head), (std::vector<qint32>{p1b, p2}));
}

TEST(PageRows, MissingHeadGivesNoPages) {
  ViewerArchive archive(testsupport::makeScratchDir());
  const qint32 head = archive.addRow({}, QStringLiteral("MP[Doc]"), 1);
  archive.addRow({}, QStringLiteral("MC%1").arg(head), 2);
  // Only the head goes; the follow-up row stays and still carries the mark.
  archive.main().execute("DELETE FROM Folders WHERE ID = ?1", {head});
  const PageRows rows = readPageRows(archive.main(), head);
  EXPECT_FALSE(rows.headFound);
  EXPECT_TRUE(rows.rows.empty());
}

TEST(PageRows, SixteenBitCounterStopsAtItsLimit) {
  ViewerArchive archive(testsupport::makeScratchDir());
  const qint32 head = archive.addRow({}, QStringLiteral("MP[Doc]"), 1, 10, 10);
  // Page is a 16-bit column: the rows past 32767 repeat the last number.
  archive.main().execute(
      "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 32800) "
      "INSERT INTO Folders(Template1, Page, Width, Height) SELECT ?1, min(i, 32767), 10, 10 FROM n",
      {QStringLiteral("MC%1").arg(head)});
  // The head and 32799 follow-ups make 32800 rows, so the read has to stop at kMaxPages.
  const PageRows rows = readPageRows(archive.main(), head);
  EXPECT_TRUE(rows.truncated);
  ASSERT_EQ(int(rows.rows.size()), kMaxPages);
  EXPECT_EQ(rows.rows.front().id, head);
}

TEST(PageRows, MeasuredSizes) {
  // 100001 x 1 fails although its area is small, so the limit is not on the area alone.
  const struct {
    long long w, h;
    bool measured;
  } cases[] = {{1, 1, true},       {0, 10, false},     {10, 0, false},       {-1, 10, false},
               {2481, 3507, true}, {100001, 1, false}, {20000, 20000, false}};
  for (const auto& c : cases) EXPECT_EQ(sizeMeasured(c.w, c.h), c.measured) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace viewer
