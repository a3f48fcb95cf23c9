#include "commandserver/ecf_server_start.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "commandserver/ecf_host.h"
#include "commandserver/ecf_state.h"
#include "foundations/registry.h"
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

// The scan settings start from the stored scanner values in the main
// program; the reader, which scans nothing, takes the defaults and neither
// reads nor writes a stored value (a read with a default would write it).
TEST(EcfStartServer, ScannerValuesReadOnlyByTheMainProgram) {
  const QString key = QString::fromLatin1(Registry::kSettingsKey);
  const QString conf = testsupport::settingsDir() + "/Velmora/Sortavo 5.conf";
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "reader" : "main");
    QFile::remove(conf);
    ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, key, "ScannerRes", 2));
    ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, key, "ScannerShowUI", 1));
    const QByteArray before = readAll(conf);
    ECF::Host host;
    host.reader = reader;
    ECF::SetHost(host);
    EXPECT_TRUE(ECF::StartServer());
    EXPECT_EQ(g_nEcfScanResolution, reader ? 1 : 2);
    EXPECT_EQ(g_bEcfScanShowUI, !reader);
    if (reader) {
      EXPECT_EQ(readAll(conf), before);
      std::int32_t value = 0;
      for (const char* name : {"ScannerSize", "ScannerBits", "ScannerADF", "ScannerInvert"})
        EXPECT_EQ(Registry::QueryDWORDValue(HKEY_CURRENT_USER, key, name, value),
                  Registry::kErrorFileNotFound)
            << name;
    }
  }
  ECF::SetHost(ECF::Host{});
}

}  // namespace
