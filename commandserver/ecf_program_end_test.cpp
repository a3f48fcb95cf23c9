// How the real program in command mode ends when it cannot go on or is told
// to: a hidden program that could only wait for nobody ends by itself with
// an error code and frees its lock; a termination signal ends a program
// that waits in a box, is still starting, or waits for another program's
// lock on the archive.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "commandlib/ecf_protocol.h"
#include "commandserver/ecf_program_harness.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

using ecftest::ended;
using ecftest::Program;
using ecftest::ProgramOptions;

// True when nobody holds the program's single-instance lock in `folder`.
bool lockIsFree(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder + "/sortavo_main.lock");
  const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;  // never made
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// The process handles the signal itself (its handler is installed): from
// then on the signal reaches the program, not the default action.
bool catches(qint64 pid, int signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("SigCgt:")) continue;
    bool ok = false;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
    return ok && (mask & (1ULL << (signal - 1))) != 0;
  }
  return false;
}

// The program's private temporary folders (made under the temporary folder
// it inherits from this test).
QStringList privateTempFolders(qint64 pid) {
  return QDir(testsupport::tempDir())
      .entryList({QStringLiteral("sortavo-%1-*").arg(pid)}, QDir::Dirs | QDir::Hidden);
}

// A private runtime folder whose socket paths do not fit into a socket
// address: the command channel cannot be made there.
QString longRuntimeFolder() {
  const QString folder =
      testsupport::makeScratchDir("ecfrun") + "/" + QString(120, QLatin1Char('r'));
  if (!QDir().mkpath(folder)) return QString();
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return folder;
}

// A hidden program that nobody could reach or answer ends by itself with an
// error code, says why in its log, and leaves the lock for the next start:
// one whose start-up window lacks its control (box 339, which nobody can
// answer), and one whose channel cannot be made (a runtime folder whose
// socket path does not fit).
TEST(EcfProgram, AHiddenProgramThatCannotGoOnEndsWithAnErrorAndFreesItsLock) {
  const QString longRuntime = longRuntimeFolder();
  ASSERT_FALSE(longRuntime.isEmpty());
  struct Case {
    const char* name;
    ProgramOptions options;
    QString runtime;
    QStringList logged;
  };
  const Case cases[] = {
      {"control not registered",
       {.unregistered = {"libTrovBtn.so"}},
       testsupport::runtimeDir(),
       {"Component 'TrovBtn.dll' or one of its dependencies not correctly registered",
        "Error code 339 while initializing"}},
      {"socket path too long",
       {.environment = {{"XDG_RUNTIME_DIR", longRuntime}}},
       longRuntime,
       {"ECF: The command channel could not be opened; the hidden program ends."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(c.options);
    ASSERT_TRUE(ended(program)) << program.log().toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.process().exitCode(), 0);
    const QString log = program.log();
    for (const QString& line : c.logged) EXPECT_TRUE(log.contains(line)) << log.toStdString();
    EXPECT_FALSE(log.contains("ECF: Initialized: listening...")) << log.toStdString();
    EXPECT_TRUE(lockIsFree(c.runtime));
  }
}

// A visible command-mode program whose channel cannot be made goes on for
// its user, and its log says that no client can reach it instead of that it
// listens.
TEST(EcfProgram, AVisibleProgramWithoutItsChannelSaysSoAndGoesOn) {
  const QString longRuntime = longRuntimeFolder();
  ASSERT_FALSE(longRuntime.isEmpty());
  Program program(ProgramOptions{.switches = {"-ecf"},
                                 .environment = {{"XDG_RUNTIME_DIR", longRuntime}},
                                 .awaitListening = false});
  QProcess& p = program.process();
  ASSERT_TRUE(p.waitForStarted(30000));
  const QString failed = "ECF: The command channel could not be opened; no client can reach "
                         "the program.";
  QDeadlineTimer deadline(ecftest::kReplyMs);
  while (!program.log().contains(failed) &&
         !program.log().contains("ECF: Initialized: listening...") && !deadline.hasExpired() &&
         p.state() != QProcess::NotRunning)
    QThread::msleep(20);
  const QString log = program.log();
  EXPECT_TRUE(log.contains(failed)) << log.toStdString();
  EXPECT_FALSE(log.contains("ECF: Initialized: listening...")) << log.toStdString();
  EXPECT_EQ(p.state(), QProcess::Running) << log.toStdString();
  p.terminate();
  ASSERT_TRUE(ended(program)) << program.log().toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
}

// A termination signal ends a visible command-mode program that waits in a
// box, whether the start-up's (box 339, before the main window exists) or a
// command's error box, with a non-zero code and by its own hand (no crash,
// no default action).
TEST(EcfProgram, ATerminationSignalEndsAProgramWaitingInABox) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "box at start-up, SIGTERM" : "box at start-up, SIGHUP");
    Program program(ProgramOptions{.switches = {"-ecf"}, .unregistered = {"libTrovBtn.so"},
                     .awaitListening = false});
    QProcess& p = program.process();
    ASSERT_TRUE(p.waitForStarted(30000));
    QDeadlineTimer deadline(ecftest::kReplyMs);
    while (!catches(p.processId(), signal) && !deadline.hasExpired() &&
           p.state() != QProcess::NotRunning)
      QThread::msleep(20);
    ASSERT_TRUE(catches(p.processId(), signal));
    ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
    ASSERT_TRUE(ended(program)) << program.log().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p.exitCode(), 0);
  }
  {
    SCOPED_TRACE("a command's error box");
    Program program(ProgramOptions{.switches = {"-ecf"}});
    ASSERT_TRUE(program.log().contains("ECF: Initialized: listening..."));
    auto client = ecftest::connected();
    EXPECT_EQ(ecftest::ask(*client, "[59](on)"), "<BOOL>1");
    std::string error;
    ASSERT_TRUE(client->SendText("[99]", &error));
    // The failure is logged just before its box is shown.
    QDeadlineTimer deadline(ecftest::kReplyMs);
    while (!program.log().contains("ECF: No datbase is loaded.") && !deadline.hasExpired())
      QThread::msleep(20);
    ASSERT_TRUE(program.log().contains("ECF: No datbase is loaded."));
    program.process().terminate();
    ASSERT_TRUE(ended(program)) << program.log().toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.process().exitCode(), 0) << program.log().right(1500).toStdString();
    const QString log = program.log();
    EXPECT_TRUE(log.contains("Termination signal received")) << log.toStdString();
    // Released in order, as a close ends it.
    EXPECT_TRUE(log.contains("Close application")) << log.toStdString();
  }
}

// SIGTERM, SIGINT and a hang-up (SIGHUP: its terminal closed) end an idle
// hidden program cleanly, the reader too, also after a scan, whose backend
// changes how the process handles SIGTERM for its reader thread: exit code
// 0, the program released in order, its private temporary folder removed.
TEST(EcfProgram, ATerminationSignalEndsAnIdleProgramCleanlyAlsoAfterAScan) {
  struct Case {
    const char* name;
    int signal;
    bool scan;
    QString program = "sortavo_main";
  } cases[] = {
      {"SIGTERM after a scan", SIGTERM, true},
      {"SIGHUP", SIGHUP, false},
      {"SIGHUP after a scan", SIGHUP, true},
      {"SIGINT after a scan", SIGINT, true},
      {"SIGHUP, the reader", SIGHUP, false, "sortavo_reader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(ProgramOptions{.program = c.program});
    ASSERT_TRUE(program.log().contains("ECF: Initialized: listening...")) << program.log().toStdString();
    const qint64 pid = program.process().processId();
    {
      // A reply comes from the program's event loop: its start-up is over.
      auto client = ecftest::connected();
      EXPECT_EQ(ecftest::ask(*client, "[60]"), c.program == "sortavo_main" ? "<NUM>1" : "<NUM>2");
      if (c.scan) {
        const QString dir = testsupport::makeScratchDir("ecfend");
        EXPECT_EQ(ecftest::ask(*client, "[8](" + (dir + "/archive.dat").toStdString() + ")"),
                  "<BOOL>1");
        EXPECT_EQ(ecftest::ask(*client, "[41](\\Alpha\\)(Scan1)", testsupport::hangGuardMs(120000)),
                  "<NUM>1")
            << program.log().right(3000).toStdString();
      }
      // Replied, the command is done for its client: the signal finds the
      // program idle.
    }
    // Made at the start: its removal shows the end ran in order.
    EXPECT_EQ(privateTempFolders(pid).size(), 1);
    ASSERT_EQ(::kill(pid_t(pid), c.signal), 0);
    ASSERT_TRUE(ended(program)) << program.log().right(3000).toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << program.log().right(3000).toStdString();
    const QString log = program.log();
    EXPECT_TRUE(log.contains("Termination signal received")) << log.right(3000).toStdString();
    EXPECT_TRUE(log.contains("Close application")) << log.right(3000).toStdString();
    EXPECT_TRUE(privateTempFolders(pid).isEmpty()) << privateTempFolders(pid).join(' ').toStdString();
  }
}

// A client that has its reply and then ends the program finds it idle: a
// SIGTERM sent the moment the reply's last message reaches the client,
// while the program's send of it still waits for the client, ends the
// program in order with exit status 0, whoever sent the reply (the
// command, the dispatcher, the server for a failure), the reader too.
TEST(EcfProgram, ATerminationSignalOnceTheReplyIsThereFindsTheProgramIdle) {
  const struct {
    const char* program;
    const char* command;
    const char* reply;
  } cases[] = {
      {"sortavo_main", "[60]", "<NUM>1"},
      {"sortavo_main", "[59](off)", "<BOOL>1"},
      {"sortavo_main", "[99]", "<ERR>13"},
      {"sortavo_reader", "[75]", "<STR>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.command);
    Program program(ProgramOptions{.program = c.program});
    ASSERT_TRUE(program.log().contains("ECF: Initialized: listening..."))
        << program.log().toStdString();
    auto client = ecftest::connected();
    const auto pid = pid_t(program.process().processId());
    int signalled = -1;
    client->OnReceived([&](const ecfclient::EcfClient::Received& message) {
      if (message.opcode == trovecfc::MSG_END && signalled < 0) signalled = ::kill(pid, SIGTERM);
    });
    EXPECT_EQ(ecftest::ask(*client, c.command), c.reply);
    ASSERT_EQ(signalled, 0);
    ASSERT_TRUE(ended(program)) << program.log().right(3000).toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    const QString log = program.log();
    EXPECT_EQ(program.process().exitCode(), 0) << log.right(3000).toStdString();
    EXPECT_TRUE(log.contains("Termination signal received")) << log.right(3000).toStdString();
    EXPECT_TRUE(log.contains("Close application")) << log.right(3000).toStdString();
  }
}

// SIGTERM, SIGINT and SIGHUP that come while a command waits for another
// program's hold of the archive (the sqlite3 command's BEGIN EXCLUSIVE, as a
// compaction holds it) end the wait at once: the command fails as one whose
// wait ran out (its client told, nothing stored), and the program ends in
// order with code 1, long before its wait would have run out.
TEST(EcfProgram, ATerminationSignalEndsAWaitForAnotherProgramsLockAtOnce) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString archive = testsupport::makeScratchDir("ecfendwait") + "/archive.dat";
    // A write would wait ten minutes for the other program.
    Program program(ProgramOptions{.environment = {{"SORTAVO_WRITE_WAIT_MS", "600000"}}});
    ASSERT_TRUE(program.log().contains("ECF: Initialized: listening..."))
        << program.log().toStdString();
    const ecftest::User user;
    const QStringList made =
        ecftest::replies(user, {"[8](" + archive + ")", "[11](\\Inbox\\Letters)"});
    ASSERT_EQ(made.size(), 2);
    ASSERT_TRUE(made[1].startsWith("<NUM>")) << made[1].toStdString();
    const QString id = made[1].mid(5);

    testsupport::OtherProgramHold other(archive);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    const qsizetype before = program.trace().count("ECF_CMD_SETNAME");
    testsupport::TestChild client("ecfclient", {"--timeout", "120000", "[25](" + id + ")(Renamed)"},
                                  user.env);
    QDeadlineTimer running(30000);
    while (program.trace().count("ECF_CMD_SETNAME") == before && !running.hasExpired())
      QThread::msleep(20);
    ASSERT_GT(program.trace().count("ECF_CMD_SETNAME"), before);
    ASSERT_EQ(::kill(pid_t(program.process().processId()), c.signal), 0);
    // A guard against a hang only: the wait would last ten minutes.
    ASSERT_TRUE(program.process().waitForFinished(60000))
        << program.log().right(3000).toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 1) << program.log().right(3000).toStdString();
    ASSERT_TRUE(client.waitFinished(30000));
    EXPECT_EQ(client.lines(), QStringList{"<ERR>31"});
    const QString log = program.log();
    EXPECT_TRUE(log.contains("Could not update; currently locked. (3218)"))
        << log.right(3000).toStdString();
    EXPECT_TRUE(log.contains("Termination signal received")) << log.right(3000).toStdString();
    EXPECT_TRUE(log.contains("Close application")) << log.right(3000).toStdString();
    ASSERT_TRUE(other.release());
    QProcess read;
    read.start(QStringLiteral("sqlite3"),
               {QStringLiteral("-readonly"), archive, "SELECT Name FROM Folders WHERE ID = " + id});
    ASSERT_TRUE(read.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(read.readAllStandardOutput()), "Letters\n");
  }
}

}  // namespace
