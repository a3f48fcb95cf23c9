// A settings lock that the start cannot take away holds the real program up
// only a moment, a termination signal ends a start that waits for one, and
// two programs ended together both keep their last settings.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <sys/file.h>

#include <csignal>
#include <functional>

#include "commandserver/ecf_program_harness.h"
#include "testsupport/file_opens.h"
#include "testsupport/test_environment.h"

namespace {

using ecftest::ended;
using ecftest::Program;
using ecftest::ProgramOptions;

QString settingsLock() { return testsupport::programSettingsFile() + ".lock"; }

// What Qt's own writer puts into its lock, made by a real lock elsewhere and
// given up: it names this live process, which does not write the settings,
// as a lock whose writer's number was reused by a live program does.
QByteArray liveProcessLockContents() {
  const QString path = testsupport::makeScratchDir("probe") + "/probe.lock";
  QLockFile probe(path);
  if (!probe.tryLock(0)) return {};
  QFile f(path);
  const QByteArray contents = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  probe.unlock();
  return contents;
}

bool writeFile(const QString& path, const QByteArray& contents) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(contents) == contents.size();
}

// The program has installed its SIGTERM handler: from then on the signal
// reaches the program, not the default action.
bool handlesTermination(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("SigCgt:"))
      return (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGTERM - 1))) != 0;
  }
  return false;
}

void removeLock() {
  if (!QFile::remove(settingsLock())) QDir().rmdir(settingsLock());
}

// A folder, a link to nothing, and a lock naming a live program that is not
// writing: the hidden program listens and answers, the last lock cleared
// and the settings written, the others left with a line in the log; SIGTERM
// then ends the idle program.
TEST(EcfProgram, AStartGoesOnPastASettingsLockItCannotWaitFor) {
  const QByteArray live = liveProcessLockContents();
  ASSERT_FALSE(live.isEmpty());
  struct Case {
    const char* what;
    std::function<bool()> make;
    bool cleared;
  };
  const Case cases[] = {
      {"a folder", [] { return QDir().mkdir(settingsLock()); }, false},
      {"a link to nothing",
       [] { return QFile::link(testsupport::makeScratchDir("gone") + "/nothing", settingsLock()); },
       false},
      {"naming a live program that is not writing",
       [&] { return writeFile(settingsLock(), live); }, true},
  };
  ASSERT_TRUE(QDir().mkpath(testsupport::settingsDir() + "/Velmora"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removeLock();
    // Made once the harness has written the settings under the lock.
    bool made = false;
    Program program(ProgramOptions{.beforeStart = [&] { made = c.make(); }});
    ASSERT_TRUE(made);
    ASSERT_TRUE(program.log().contains("ECF: Initialized: listening..."))
        << program.log().toStdString();
    {
      // A reply comes from the program's event loop: its start-up is over,
      // its settings written or refused. Replied, the command is done for
      // its client: the signal below finds the program idle.
      auto client = ecftest::connected();
      EXPECT_EQ(ecftest::ask(*client, "[60]"), "<NUM>1");
    }
    const QString log = program.log();
    const QString refused = "Settings not saved: the settings lock '" + settingsLock() + "'";
    if (c.cleared) {
      EXPECT_FALSE(QFileInfo(settingsLock()).exists());
      EXPECT_FALSE(log.contains(refused)) << log.toStdString();
      QFile conf(testsupport::programSettingsFile());
      ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
      EXPECT_TRUE(conf.readAll().contains("ProgState="));
    } else {
      EXPECT_TRUE(QFileInfo(settingsLock()).isSymLink() || QFileInfo(settingsLock()).isDir());
      EXPECT_TRUE(log.contains(refused)) << log.toStdString();
    }
    program.process().terminate();
    ASSERT_TRUE(ended(program)) << program.log().right(3000).toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << program.log().right(3000).toStdString();
  }
  removeLock();
}

// A live writer that keeps its lock: the start's first write waits for it,
// and a termination signal sent as soon as the program handles it ends the
// program by its own hand, the writer's lock left alone.
TEST(EcfProgram, ATerminationSignalEndsAStartWaitingForASettingsLock) {
  ASSERT_TRUE(QDir().mkpath(testsupport::settingsDir() + "/Velmora"));
  removeLock();
  QFile writer(settingsLock());
  const auto hold = [&] {
    return writer.open(QIODevice::WriteOnly) && writer.write(liveProcessLockContents()) > 0 &&
           writer.flush() && ::flock(writer.handle(), LOCK_EX | LOCK_NB) == 0;
  };
  bool held = false;
  // Taken once the harness has written the settings under the lock.
  Program program(ProgramOptions{.awaitListening = false, .beforeStart = [&] { held = hold(); }});
  ASSERT_TRUE(held);
  QProcess& p = program.process();
  ASSERT_TRUE(p.waitForStarted(30000));
  QDeadlineTimer deadline(ecftest::kReplyMs);
  while (!handlesTermination(p.processId()) && !deadline.hasExpired() &&
         p.state() != QProcess::NotRunning)
    QThread::msleep(5);
  ASSERT_TRUE(handlesTermination(p.processId()));
  p.terminate();
  ASSERT_TRUE(ended(program)) << program.log().right(3000).toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_TRUE(QFileInfo(settingsLock()).size() > 0);
  writer.close();
  removeLock();
}

// The main program and the reader share the settings and are ended
// together, as a logout's SIGTERM ends them, while another writer holds the
// settings lock: each waits for it as any write does and stores its last
// settings once the writer is done, then ends. Three rounds.
TEST(EcfProgram, TwoProgramsEndedTogetherBothKeepTheirLastSettings) {
  ASSERT_TRUE(QDir().mkpath(testsupport::settingsDir() + "/Velmora"));
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    removeLock();
    Program main;
    Program reader(ProgramOptions{.program = "sortavo_reader"});
    // A reply comes from a program's event loop: its start-up is over, its
    // start-up's settings stored. Each program is asked on its own window:
    // one program's answer tells nothing of the other's start, which a
    // signal would find still waiting for the lock below (and so end with
    // exit status 1).
    for (Program* program : {&main, &reader}) {
      ASSERT_TRUE(program->log().contains("ECF: Initialized: listening..."))
          << program->log().toStdString();
      auto client = ecftest::connectedTo(*program);
      EXPECT_EQ(ecftest::ask(*client, "[60]"), program == &main ? "<NUM>1" : "<NUM>2");
    }
    // Made once a program's own write is done with its lock, and held before
    // it names its writer, as Qt's writer does: a lock that names one and
    // is not held is a dead writer's.
    QFile writer(settingsLock());
    QDeadlineTimer free(ecftest::kReplyMs);
    while (!writer.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !free.hasExpired())
      QThread::msleep(5);
    ASSERT_TRUE(writer.isOpen());
    ASSERT_EQ(::flock(writer.handle(), LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(writer.write(liveProcessLockContents()) > 0);
    writer.flush();
    testsupport::FileOpens looks(settingsLock());
    ASSERT_TRUE(looks.watching());
    ASSERT_EQ(::kill(pid_t(main.process().processId()), SIGTERM), 0);
    ASSERT_EQ(::kill(pid_t(reader.process().processId()), SIGTERM), 0);
    // The writer is done once the programs' writes have looked at its lock
    // a few times (a write that does not wait looks once): its lock goes,
    // then its hold.
    QDeadlineTimer deadline(ecftest::kReplyMs);
    while (looks.wait(20) < 4 && !deadline.hasExpired() &&
           (main.process().state() != QProcess::NotRunning ||
            reader.process().state() != QProcess::NotRunning)) {
      main.process().waitForFinished(0);
      reader.process().waitForFinished(0);
    }
    QFile::remove(settingsLock());
    writer.close();
    for (Program* program : {&main, &reader}) {
      ASSERT_TRUE(ended(*program)) << program->log().right(3000).toStdString();
      EXPECT_EQ(program->process().exitStatus(), QProcess::NormalExit);
      const QString log = program->log();
      EXPECT_EQ(program->process().exitCode(), 0) << log.right(3000).toStdString();
      EXPECT_TRUE(log.contains("Close application")) << log.right(3000).toStdString();
      EXPECT_FALSE(log.contains("Settings not saved")) << log.right(3000).toStdString();
    }
    // The window's layout is stored as a program ends.
    QFile conf(testsupport::programSettingsFile());
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(conf.readAll().contains("layout=")) << round;
  }
  removeLock();
}

}  // namespace
