// Database information: counts and 64-bit sizes.

#include "database/database_info.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "database/dao_session.h"
#include "database/test_archive.h"
#include "foundations/test_log.h"

namespace {

class DatabaseInfoTest : public storetest::ArchiveTest {};

TEST_F(DatabaseInfoTest, NoDatabaseGivesFalseAndZeroes) {
  qint64 size = 5, docs = 5, folders = 5;
  EXPECT_FALSE(database::DatabaseInfo(size, docs, folders));
  EXPECT_EQ(size, 0);
  EXPECT_EQ(docs, 0);
  EXPECT_EQ(folders, 5);  // left as it was
}

TEST_F(DatabaseInfoTest, CountsRowsAndAddsSubDatabasesPastFourGiB) {
  TestLog log;
  openArchive();
  for (int i = 0; i < 3; ++i) addRow(QString("F%1").arg(i), 0, true);
  for (int i = 0; i < 10; ++i) addRow(QString("D%1").arg(i));
  addRow("P2", 0, false, "MC4");
  addRow("P3", 0, false, "MC4");

  // Sub database 1 at its stored path, 3 GiB; sub database 2 stored under a
  // folder that is gone but lying beside the main database, 2 GiB + 1; a
  // third nowhere; a Null and a relative path count nothing.
  const QString first = storetest::ArchiveTest::makeSub(1);
  growSparse(first, 3LL << 30);
  const QString beside = folder_ + "/Scan_2.pdb";
  growSparse(beside, (2LL << 30) + 1);
  addDatabase(folder_ + "/gone/Scan_2.pdb");
  addDatabase(folder_ + "/gone/Scan_3.pdb");
  addDatabase(QVariant());
  addDatabase("relative/Scan_9.pdb");

  qint64 size = 0, docs = 0, folders = 0;
  ASSERT_TRUE(database::DatabaseInfo(size, docs, folders));
  EXPECT_EQ(folders, 3);
  EXPECT_EQ(docs, 12);
  EXPECT_EQ(size, QFileInfo(main_).size() + (3LL << 30) + (2LL << 30) + 1);
  EXPECT_TRUE(log.text().contains("Sub database '" + folder_ + "/gone/Scan_3.pdb' was not found"));
  EXPECT_TRUE(log.text().contains("Sub database '' was not found"));
}

}  // namespace
