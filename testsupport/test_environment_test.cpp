#include "testsupport/test_environment.h"

#include <QDir>
#include <QPrinterInfo>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

TEST(TestEnvironment, SettingsAndTemporaryFilesStayInTheProcessFolder) {
  ASSERT_FALSE(processRoot().isEmpty());
  EXPECT_TRUE(QDir::tempPath().startsWith(processRoot()));
  QSettings settings("Velmora", "Sortavo 5");
  settings.setValue("Probe", 1);
  settings.sync();
  EXPECT_TRUE(settings.fileName().startsWith(settingsDir())) << settings.fileName().toStdString();
  EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                  .startsWith(runtimeDir()));
  EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                  .startsWith(dataDir()));
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
}

TEST(TestEnvironment, ScratchFoldersAreFreshAndDistinct) {
  const QString a = makeScratchDir("x");
  const QString b = makeScratchDir("x");
  EXPECT_NE(a, b);
  EXPECT_TRUE(QDir(a).isEmpty());
}

}  // namespace

// On a desktop with printers, a test's print job would go to paper instead
// of the PDF file the tests read back.
TEST(TestEnvironment, TheMachinesPrintersAreOutOfReach) {
  EXPECT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty())
      << QPrinterInfo::availablePrinterNames().join(' ').toStdString();
  EXPECT_TRUE(QPrinterInfo::defaultPrinter().isNull());
}

}  // namespace testsupport
