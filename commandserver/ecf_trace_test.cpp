// The trace text and the trace file in the shared temporary folder.

#include "commandserver/ecf_trace.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "commandserver/ecf_server_start.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/test_log.h"
#include "testsupport/test_environment.h"

namespace {

// A file that is missing or cannot be opened reads as empty, just like one without content, so a
// test for emptiness needs a separate check that the file exists.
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
  // In the second case "%i" is first rewritten to "%s" and takes x. The search then goes on behind
  // x, finds "%S" because case is ignored, and puts y there. With no argument left, the last "%s"
  // stays as it is.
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

// The trace file is removed first, since the silent call is judged by the file not being there.
// The global log path is saved because later tests in the same process share it.
TEST(EcfTrace, AppendsStampedLinesOnlyWhileTheProgramLogs) {
  const QString saved = g_sLogFile;
  QFile::remove(ECF::LogFilePath());
  g_sLogFile.clear();
  User::EcfTrace(QStringLiteral("silent"));
  EXPECT_FALSE(QFile::exists(ECF::LogFilePath()));

  // EcfTrace itself asks only whether this path is empty; its lines go to LogFilePath().
  g_sLogFile = testsupport::makeScratchDir("ecftrace") + "/sortavo.log";
  User::EcfTrace(QStringLiteral("ECF_CMD_%s"), {QStringLiteral("QUIT")});
  User::EcfTrace(QStringLiteral("second"));
  g_sLogFile = saved;
  const QString text = QString::fromUtf8(readAll(ECF::LogFilePath()));
  // The anchors at both ends allow exactly two lines, so a "silent" line written earlier, or a
  // second line replacing the first, would fail the match.
  static const QRegularExpression line(
      QStringLiteral("^ECF App    \\[\\d{4}-\\d\\d-\\d\\d\\] \\[\\d\\d:\\d\\d:\\d\\d\\]: ECF_CMD_QUIT\r\n"
                     "ECF App    \\[[^]]+\\] \\[[^]]+\\]: second\r\n$"));
  EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
  // The mask keeps the group and other bits alone; mode 0600 leaves none of them set.
  EXPECT_EQ(QFileInfo(ECF::LogFilePath()).permissions() & (QFile::ReadOther | QFile::WriteOther |
                                                           QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());
}

// The stamp is the local date and time of the write, whatever the zone.
TEST(EcfTrace, StampsLinesWithTheLocalDateAndTime) {
  // A QByteArray keeps an unset variable (null) apart from one set to an empty text, which the
  // restore below depends on.
  const QByteArray savedZone = qgetenv("TZ");
  const QString dir = testsupport::makeScratchDir("ecftracestamp");
  int n = 0;
  // Kolkata and St John's lie half an hour off the whole-hour zones, so a stamp in UTC or with a
  // rounded offset would show.
  for (const char* zone : {"UTC", "Asia/Kolkata", "America/St_Johns", "Europe/Amsterdam"}) {
    SCOPED_TRACE(zone);
    qputenv("TZ", zone);
    // localtime_r need not look at TZ again by itself, so the C library is told of each change.
    tzset();
    const QString path = dir + QStringLiteral("/stamp%1.log").arg(++n);
    // The clock is read on both sides of the write because the second may turn in between: with
    // 12:00:00 before and 12:00:01 after, either stamp is right.
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_TRUE(ECF::AppendTraceLine(path, QStringLiteral("stamped")));
    const QDateTime after = QDateTime::currentDateTime();
    const QString text = QString::fromUtf8(readAll(path));
    static const QRegularExpression line(QStringLiteral(
        "^ECF App    \\[(\\d{4}-\\d\\d-\\d\\d)\\] \\[(\\d\\d:\\d\\d:\\d\\d)\\]: stamped\r\n$"));
    const QRegularExpressionMatch match = line.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    const QString stamp = match.captured(1) + QLatin1Char(' ') + match.captured(2);
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    EXPECT_TRUE(stamp == before.toString(format) || stamp == after.toString(format))
        << stamp.toStdString() << " between " << before.toString(format).toStdString() << " and "
        << after.toString(format).toStdString();
  }
  if (savedZone.isNull()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", savedZone);
  }
  // The C library keeps the last zone of the loop until it is told again, which would leak into
  // later tests.
  tzset();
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
  // O_NOFOLLOW makes the open itself fail on a link, so the checks on the opened file are not even
  // reached.
  EXPECT_FALSE(ECF::AppendTraceLine(dir + "/ecf.log", QStringLiteral("x")));
  ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/dangling.log"));
  EXPECT_FALSE(ECF::AppendTraceLine(dir + "/dangling.log", QStringLiteral("x")));
  // O_CREAT through a dangling link would have made the target, so its absence is checked as well
  // as the return value.
  EXPECT_FALSE(QFile::exists(dir + "/nowhere"));
  // A second name of another file is no trace file either.
  ASSERT_EQ(::link(QFile::encodeName(victim).constData(),
                   QFile::encodeName(dir + "/hard.log").constData()),
            0);
  // A hard link opens as a regular file of this user and passes the other tests; only the link
  // count, 2 instead of 1, has it refused.
  EXPECT_FALSE(ECF::AppendTraceLine(dir + "/hard.log", QStringLiteral("x")));
  EXPECT_EQ(readAll(victim), QByteArray("keep"));
  // The same call on a plain name succeeds, which shows that the refusals above come from the
  // links and not from the folder.
  EXPECT_TRUE(ECF::AppendTraceLine(dir + "/plain.log", QStringLiteral("x")));
}

// The trace file is begun as private temporary files are made. What this
// user left under the name goes (a link without touching what it points
// at); another user's file or link stays theirs, untouched, and the trace
// is off with a line saying so. CI runs as root, which may remove anyone's
// file in /tmp: the other user's entries are made by root and given to
// uid 65534.
TEST(EcfTrace, StartsAFreshPrivateFileAndLeavesOtherUsersFilesAlone) {
  enum class Before { Nothing, OwnFile, OwnLink, OwnHardLink, OtherUsersFile, OtherUsersLink };
  const struct Case {
    Before before;
    bool started;
  } cases[] = {
      {Before::Nothing, true},          {Before::OwnFile, true},
      {Before::OwnLink, true},          {Before::OwnHardLink, true},
      {Before::OtherUsersFile, false},  {Before::OtherUsersLink, false},
  };
  const QString savedLog = g_sLogFile;
  for (const Case& c : cases) {
    const bool otherUser = c.before == Before::OtherUsersFile || c.before == Before::OtherUsersLink;
    // For an ordinary user four of the six cases remain.
    if (otherUser && ::geteuid() != 0) continue;  // only root can give a file away
    SCOPED_TRACE(int(c.before));
    TestLog log;
    const QString dir = testsupport::makeScratchDir("ecftracestart");
    const QString trace = dir + "/ecf.log";
    const QByteArray native = QFile::encodeName(trace);
    const QString victim = dir + "/victim";
    {
      QFile f(victim);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("keep");
    }
    switch (c.before) {
      case Before::Nothing:
        break;
      case Before::OwnFile:
      // Both file cases are written the same way. The file is closed before it is given away, so
      // its text is on disk under the old owner first.
      case Before::OtherUsersFile: {
        QFile f(trace);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old lines");
        f.close();
        if (otherUser) {
          ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
        }
        break;
      }
      case Before::OwnLink:
      case Before::OtherUsersLink:
        ASSERT_TRUE(QFile::link(victim, trace));
        if (otherUser) {
          // lchown changes the link itself; chown would follow it and give the victim away
          // instead.
          ASSERT_EQ(::lchown(native.constData(), 65534, 65534), 0);
        }
        break;
      case Before::OwnHardLink:
        ASSERT_EQ(::link(QFile::encodeName(victim).constData(), native.constData()), 0);
        break;
    }
    // With nothing under the name lstat fails and this stays zeroed. It is compared only in the
    // refused cases, where an entry exists.
    struct stat before{};
    ::lstat(native.constData(), &before);

    // Each call sets the process-wide off flag anew, so a refused case does not spoil the next
    // one.
    EXPECT_EQ(ECF::StartTraceFile(trace), c.started);
    EXPECT_EQ(ECF::TraceOff(), !c.started);
    // Removing a link, symbolic or hard, takes away only that name, so the victim keeps its text
    // in every case.
    EXPECT_EQ(readAll(victim), QByteArray("keep"));
    struct stat after{};
    ASSERT_EQ(::lstat(native.constData(), &after), 0);
    if (c.started) {
      EXPECT_TRUE(S_ISREG(after.st_mode));
      EXPECT_EQ(after.st_uid, ::geteuid());
      // In the hard link case a count of 1 and the empty content below show a new file, not the
      // victim's under its second name.
      EXPECT_EQ(after.st_nlink, 1u);
      EXPECT_EQ(after.st_mode & 0777, 0600u);
      EXPECT_EQ(readAll(trace), QByteArray());
      EXPECT_FALSE(log.text().contains("the trace is off"));
    } else {
      // The same inode number means that the entry was left in place, not removed and made again.
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_uid, 65534u);
      if (c.before == Before::OtherUsersFile) {
        EXPECT_EQ(readAll(trace), QByteArray("old lines"));
      }
      EXPECT_TRUE(log.text().contains(QStringLiteral("ECF: The trace file [%1] belongs to another user: "
                                                     "the trace is off.\r\n")
                                          .arg(trace)))
          << log.text().toStdString();
      // Nothing is traced for the rest of the run.
      QFile::remove(ECF::LogFilePath());
      User::EcfTrace(QStringLiteral("ECF_CMD_%s"), {QStringLiteral("QUIT")});
      EXPECT_FALSE(QFile::exists(ECF::LogFilePath()));
    }
  }
  // Back on for the other tests.
  EXPECT_TRUE(ECF::StartTraceFile(testsupport::makeScratchDir("ecftracestart") + "/ecf.log"));
  g_sLogFile = savedLog;
}

}  // namespace
