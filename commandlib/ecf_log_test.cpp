// The library's trace in the shared temporary folder: appended to a file of
// its own, never through a link or into a second name of another file.

#include "commandlib/ecf_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "testsupport/test_environment.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(EcfLibraryLog, AppendsToItsOwnFileAndNeverFollowsALink) {
  const QString dir = testsupport::makeScratchDir("ecflog");
  trovecfc::EcfLog log;
  log.SetPath((dir + "/ecf.log").toStdString());
  log.Write("one");
  log.Write("two");
  const QByteArray text = readAll(dir + "/ecf.log");
  EXPECT_TRUE(text.startsWith("ECF Lib    [")) << text.constData();
  EXPECT_TRUE(text.endsWith("]: two\r\n")) << text.constData();
  EXPECT_EQ(text.count("\r\n"), 2);
  EXPECT_EQ(QFileInfo(dir + "/ecf.log").permissions() &
                (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());

  QFile victim(dir + "/victim");
  ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
  victim.write("keep");
  victim.close();
  ASSERT_TRUE(QFile::link(dir + "/victim", dir + "/linked.log"));
  ASSERT_TRUE(QFile::link(dir + "/made-through-link", dir + "/dangling.log"));
  for (const char* name : {"/linked.log", "/dangling.log"}) {
    log.SetPath((dir + name).toStdString());
    log.Write("planted");
  }
  EXPECT_EQ(readAll(dir + "/victim"), QByteArray("keep"));
  EXPECT_FALSE(QFile::exists(dir + "/made-through-link"));
  // Nor into a second name of another file.
  ASSERT_EQ(::link(QFile::encodeName(dir + "/victim").constData(),
                   QFile::encodeName(dir + "/hard.log").constData()),
            0);
  log.SetPath((dir + "/hard.log").toStdString());
  log.Write("planted");
  EXPECT_EQ(readAll(dir + "/victim"), QByteArray("keep"));
}

}  // namespace
