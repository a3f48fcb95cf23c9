#include "commandserver/ecf_server_start.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "testsupport/test_environment.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The old trace goes, even when it is a link planted to another file: the
// link is removed and the file it pointed at keeps its bytes.
TEST(EcfStartServer, ListensWithAFreshTraceFile) {
  const QString victim = testsupport::makeScratchDir("ecf") + "/victim.txt";
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
  }
  QFile::remove(ECF::LogFilePath());
  ASSERT_TRUE(QFile::link(victim, ECF::LogFilePath()));
  g_bEcfAllowUserClose = false;

  EXPECT_TRUE(ECF::StartServer());
  EXPECT_TRUE(g_bEcfAllowUserClose);
  EXPECT_EQ(readAll(victim), QByteArray("keep me"));
  EXPECT_FALSE(QFileInfo(ECF::LogFilePath()).isSymLink());
  EXPECT_TRUE(ECF::LogFilePath().startsWith(testsupport::tempDir()));
}

}  // namespace
