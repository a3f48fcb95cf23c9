#include "testsupport/test_environment.h"

#include <QDir>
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
}  // namespace testsupport
