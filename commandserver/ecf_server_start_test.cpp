#include "commandserver/ecf_server_start.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "commandserver/ecf_host.h"
#include "commandserver/ecf_state.h"
#include "commandserver/ecf_trace.h"
#include "foundations/registry.h"
#include "foundations/test_log.h"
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

// Another user's trace file in the shared temporary folder is theirs: a
// start run by root, which may remove anyone's file there, leaves it whole
// and says that the trace is off; the channel gets no trace file either.
// The scanner settings' reset says so in the log.
TEST(EcfStartServer, LeavesAnotherUsersTraceFileAndLogsTheResets) {
  const QString savedLog = g_sLogFile;
  const QString trace = ECF::LogFilePath();
  const QByteArray native = QFile::encodeName(trace);
  const bool root = ::geteuid() == 0;
  QFile::remove(trace);
  if (root) {
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("their lines");
    f.close();
    ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
  }
  {
    TestLog log;
    EXPECT_TRUE(ECF::StartServer());
    const QString text = log.text();
    EXPECT_TRUE(text.contains("ECF: Reset scanner flags\r\n")) << text.toStdString();
    if (root) {
      EXPECT_TRUE(text.contains("belongs to another user: the trace is off.")) << text.toStdString();
      EXPECT_EQ(readAll(trace), QByteArray("their lines"));
      struct stat st{};
      ASSERT_EQ(::lstat(native.constData(), &st), 0);
      EXPECT_EQ(st.st_uid, 65534u);
      // A client's text now would be traced nowhere.
      User::EcfTrace(QStringLiteral("ECF_CMD_%s"), {QStringLiteral("QUIT")});
      EXPECT_EQ(readAll(trace), QByteArray("their lines"));
    }
  }
  QFile::remove(trace);
  EXPECT_TRUE(ECF::StartServer());  // the trace back on for the other tests
  g_sLogFile = savedLog;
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
