#include "folders/frm_destination.h"

#include <gtest/gtest.h>

#include <QTest>

TEST(DestinationDialog, CannotBeMadeSmallerThan390By280) {
  frmDestination d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  d.resize(100, 100);
  EXPECT_EQ(d.frameGeometry().size(), QSize(390, 280));
  d.resize(500, 400);
  EXPECT_EQ(d.size(), QSize(500, 400));
  EXPECT_TRUE(SubClass::IsSubclassed(&d));
}
