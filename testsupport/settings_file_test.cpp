#include "testsupport/settings_file.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <string>
#include <thread>

#include "testsupport/file_opens.h"
#include "testsupport/hang_guard.h"
#include "testsupport/test_environment.h"

namespace testsupport {
namespace {

std::string contents(QFile& file) {
  return file.isOpen() ? file.readAll().toStdString() : "(not open)";
}

std::string contents(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return contents(file);
}

// A program stores its settings as Qt's writer does: it takes the settings
// lock, reads the file, and puts its own new file in place. A test's write
// that comes meanwhile waits for the lock, so the program's values and the
// test's both reach the file in turn, and it replaces the file whole: a
// reader of the file before it never finds it cut short or empty.
TEST(SettingsFile, AWriteWaitsForAProgramsStoreAndReplacesTheFileWhole) {
  const QString file = makeScratchDir("settingsfile") + "/Velmora/Sortavo 5.conf";
  ASSERT_EQ(replaceSettingsFile(file, "[General]\nLogLevel=dword:00000001\n"), QString());
  ASSERT_EQ(contents(file), "[General]\nLogLevel=dword:00000001\n");

  QLockFile program(file + ".lock");
  ASSERT_TRUE(program.tryLock(0));
  FileOpens looks(file + ".lock");
  ASSERT_TRUE(looks.watching());
  QString error = "(not done)";
  std::thread test(
      [&] { error = replaceSettingsFile(file, "[General]\nLogLevel=dword:00000002\n"); });
  // The test's write has found the lock taken and looked at who holds it.
  QDeadlineTimer deadline(hangGuardMs(60000));
  while (looks.wait(50) == 0 && !deadline.hasExpired()) {
  }
  EXPECT_GT(looks.wait(0), 0);
  EXPECT_EQ(contents(file), "[General]\nLogLevel=dword:00000001\n");
  QSaveFile stored(file);
  ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
  stored.write("[General]\nLogLevel=dword:00000001\nProgState=dword:00000000\n");
  ASSERT_TRUE(stored.commit());
  QFile reader(file);
  ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
  program.unlock();
  test.join();

  EXPECT_EQ(error, QString());
  EXPECT_EQ(contents(file), "[General]\nLogLevel=dword:00000002\n");
  EXPECT_EQ(contents(reader), "[General]\nLogLevel=dword:00000001\nProgState=dword:00000000\n");
  EXPECT_FALSE(QFile::exists(file + ".lock"));
}

}  // namespace
}  // namespace testsupport
