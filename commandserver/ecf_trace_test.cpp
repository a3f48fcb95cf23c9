// The trace text and the trace file in the shared temporary folder.

#include "commandserver/ecf_trace.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "commandserver/ecf_server_start.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/test_environment.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(EcfTrace, FormatsPlaceholdersInOrder) {
  struct Case {
    const char* format;
    QStringList args;
    const char* text;
  };
  const Case cases[] = {
      {"a %d then %s", {"1", "2"}, "a 1 then 2"},
      {"%i|%S|%s", {"x", "y"}, "x|y|%s"},
      {"no place", {"x"}, "no place"},
      {"two%nlines", {}, "two\r\nlines"},
      {"Callback reveived [%s]: desynchronize", {"0"}, "Callback reveived [0]: desynchronize"},
      // A client's text is never taken for a placeholder or a line break.
      {"[%s] [%s]", {"%s%n", "b"}, "[%s%n] [b]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(ECF::FormatEcfTrace(QString::fromLatin1(c.format), c.args), QString::fromLatin1(c.text));
  }
}

TEST(EcfTrace, AppendsStampedLinesOnlyWhileTheProgramLogs) {
  const QString saved = g_sLogFile;
  QFile::remove(ECF::LogFilePath());
  g_sLogFile.clear();
  User::EcfTrace(QStringLiteral("silent"));
  EXPECT_FALSE(QFile::exists(ECF::LogFilePath()));

  g_sLogFile = testsupport::makeScratchDir("ecftrace") + "/sortavo.log";
  User::EcfTrace(QStringLiteral("ECF_CMD_%s"), {QStringLiteral("QUIT")});
  User::EcfTrace(QStringLiteral("second"));
  g_sLogFile = saved;
  const QString text = QString::fromUtf8(readAll(ECF::LogFilePath()));
  static const QRegularExpression line(
      QStringLiteral("^ECF App    \\[\\d{4}-\\d\\d-\\d\\d\\] \\[\\d\\d:\\d\\d:\\d\\d\\]: ECF_CMD_QUIT\r\n"
                     "ECF App    \\[[^]]+\\] \\[[^]]+\\]: second\r\n$"));
  EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
  EXPECT_EQ(QFileInfo(ECF::LogFilePath()).permissions() & (QFile::ReadOther | QFile::WriteOther |
                                                           QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());
}

TEST(EcfTrace, NeverWritesThroughALink) {
  const QString dir = testsupport::makeScratchDir("ecftracelink");
  const QString victim = dir + "/victim";
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
  }
  ASSERT_TRUE(QFile::link(victim, dir + "/ecf.log"));
  EXPECT_FALSE(ECF::AppendTraceLine(dir + "/ecf.log", QStringLiteral("x")));
  ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/dangling.log"));
  EXPECT_FALSE(ECF::AppendTraceLine(dir + "/dangling.log", QStringLiteral("x")));
  EXPECT_FALSE(QFile::exists(dir + "/nowhere"));
  EXPECT_EQ(readAll(victim), QByteArray("keep"));
  EXPECT_TRUE(ECF::AppendTraceLine(dir + "/plain.log", QStringLiteral("x")));
}

}  // namespace
