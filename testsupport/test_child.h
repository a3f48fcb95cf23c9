#pragma once
// Test helper: a program of the build folder run as a child process, whose
// output is read line by line while this process keeps delivering its own
// window messages (or, when asked, deliberately does not).

#include "platform/winmsg/winmsg.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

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

  bool started() const { return started_; }
  QProcess& process() { return process_; }
  qint64 pid() const { return process_.processId(); }

  // The next line (after the last one returned) that starts with `prefix`,
  // without the prefix; nullopt when none came within the time.
  std::optional<QString> waitLine(const QString& prefix, int timeoutMs = 5000,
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

  bool waitFinished(int timeoutMs = 5000, bool pump = true) {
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

}  // namespace testsupport
