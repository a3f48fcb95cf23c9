#pragma once
// Test helper: a program of the build folder run as a child process, whose
// output is read line by line while this process keeps delivering its own
// window messages (or, when asked, deliberately does not). The crash tests
// run a test of their own program this way and kill it with SIGKILL.

#include "platform/winmsg/winmsg.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <optional>
#include <ostream>
#include <random>
#include <string>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace testsupport {

class TestChild {
 public:
  TestChild(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QCoreApplication::applicationDirPath() + "/" + program, arguments);
    started_ = process_.waitForStarted(5000);
  }
  ~TestChild() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }

  // One test of the running test program ("Suite.DISABLED_Child").
  static QString thisProgram() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  }
  static QStringList testArguments(const QString& test) {
    return {"--gtest_filter=" + test, "--gtest_also_run_disabled_tests"};
  }

  bool started() const { return started_; }
  bool running() {
    return process_.state() != QProcess::NotRunning && !process_.waitForFinished(0);
  }
  // Ends the child at once, as a crash or a power cut would: no handler,
  // no clean-up of its own.
  void kill() {
    if (process_.state() != QProcess::NotRunning) ::kill(pid_t(process_.processId()), SIGKILL);
    process_.waitForFinished(10000);
  }
  QProcess& process() { return process_; }
  qint64 pid() const { return process_.processId(); }

  // The next line (after the last one returned) that starts with `prefix`,
  // without the prefix; nullopt when none came within the time.
  std::optional<QString> waitLine(const QString& prefix, int timeoutMs = 30000,
                                  bool pump = true) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
      read();
      for (int i = next_; i < lines_.size(); ++i) {
        if (lines_[i].startsWith(prefix)) {
          next_ = i + 1;
          return lines_[i].mid(prefix.size());
        }
      }
      if (deadline.hasExpired()) return std::nullopt;
      if (process_.state() == QProcess::NotRunning && process_.bytesAvailable() == 0) {
        return std::nullopt;
      }
      wait(pump);
    }
  }

  bool waitFinished(int timeoutMs = 30000, bool pump = true) {
    QDeadlineTimer deadline(timeoutMs);
    while (process_.state() != QProcess::NotRunning) {
      if (deadline.hasExpired()) return false;
      if (pump) winmsg::ProcessMessages(5);
      process_.waitForFinished(pump ? 5 : 50);
    }
    read();
    return true;
  }

  const QStringList& lines() {
    read();
    return lines_;
  }

 private:
  void wait(bool pump) {
    if (pump) winmsg::ProcessMessages(5);
    process_.waitForReadyRead(pump ? 5 : 50);
  }
  void read() {
    buffer_ += process_.readAllStandardOutput();
    for (int end = buffer_.indexOf('\n'); end >= 0; end = buffer_.indexOf('\n')) {
      lines_ << QString::fromUtf8(buffer_.left(end));
      buffer_.remove(0, end + 1);
    }
  }

  QProcess process_;
  bool started_ = false;
  QByteArray buffer_;
  QStringList lines_;
  int next_ = 0;
};

// The seed of a randomised crash test: SORTAVO_CRASH_SEED when set, else a
// fresh one. Printed, so that a failing run can be repeated.
inline quint32 crashSeed() {
  // Read unsigned: half of all seeds lie above the largest int.
  const quint32 seed = qEnvironmentVariableIsSet("SORTAVO_CRASH_SEED")
                           ? qgetenv("SORTAVO_CRASH_SEED").trimmed().toUInt()
                           : std::random_device{}();
  std::printf("crash test seed: %u (SORTAVO_CRASH_SEED)\n", seed);
  std::fflush(stdout);
  return seed;
}

// The count a finished child printed after `prefix`; -1 without one.
inline long long PrintedCount(const QStringList& lines, const QString& prefix) {
  for (const QString& line : lines)
    if (line.startsWith(prefix)) return line.mid(prefix.size()).toLongLong();
  return -1;
}

}  // namespace testsupport
