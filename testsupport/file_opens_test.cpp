/*
 * Checks that a FileOpens starts at zero for a file made before it, counts three later opens, and
 * does not watch a missing path.
 */
#include "testsupport/file_opens.h"

#include <gtest/gtest.h>

#include <QFile>

#include "testsupport/test_environment.h"

namespace {

TEST(FileOpens, CountsTheOpensOfTheFileFromItsMaking) {
  const QString path = testsupport::makeScratchDir("opens") + "/watched";
  QFile made(path);
  ASSERT_TRUE(made.open(QIODevice::WriteOnly));
  made.close();
  testsupport::FileOpens opens(path);
  ASSERT_TRUE(opens.watching());
  EXPECT_EQ(opens.wait(0), 0);
  for (int i = 0; i < 3; ++i) {
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  }
  int counted = 0;
  // Each result replaces the last, so it is taken as a running total.
  for (int i = 0; i < 100 && counted < 3; ++i) counted = opens.wait(100);
  EXPECT_EQ(counted, 3);
  EXPECT_FALSE(testsupport::FileOpens(path + ".missing").watching());
}

}  // namespace
