// The main of every test program: a private environment, then a
// QApplication on the offscreen platform, then GoogleTest.

#include "testsupport/test_environment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::setUpProcessEnvironment();
  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  testsupport::tearDownProcessEnvironment();
  return result;
}
