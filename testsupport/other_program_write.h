#pragma once
// For tests: another program writing a database file - the sqlite3 command
// in a child process that has begun a write and keeps it open until
// release() or its end. A write (BEGIN IMMEDIATE) lets others read and
// makes their writes wait; an exclusive hold (BEGIN EXCLUSIVE) makes their
// reads wait too. Statements given to run() become part of the write.
//
//   testsupport::OtherProgramWrite other(path);
//   ASSERT_TRUE(other.held()) << other.output();
//   other.run("UPDATE Folders SET Name = 'theirs' WHERE ID = 3");
//   ... a write of ours now waits ...
//   other.release();  // commits

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

class OtherProgramWrite {
 public:
  enum class Hold { Write, Exclusive };

  explicit OtherProgramWrite(const QString& path, Hold hold = Hold::Write) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // -bail: a BEGIN that fails ends the child, so held() is never wrong.
    process_.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
    if (!process_.waitForStarted(10000)) return;
    held_ = ask(hold == Hold::Write ? "BEGIN IMMEDIATE;" : "BEGIN EXCLUSIVE;");
  }
  ~OtherProgramWrite() { end(); }
  OtherProgramWrite(const OtherProgramWrite&) = delete;
  OtherProgramWrite& operator=(const OtherProgramWrite&) = delete;

  bool held() const { return held_; }
  qint64 pid() const { return process_.processId(); }
  // What the child wrote so far (its errors included).
  QString output() const { return QString::fromUtf8(output_); }

  // Runs statements inside the write; false when they failed.
  bool run(const QString& sql) { return held_ && ask((sql + QLatin1Char(';')).toUtf8()); }

  // Commits what the write did and lets the file go; the child ends. Safe
  // to call from inside a wait for the lock (it uses no event loop).
  bool release() {
    if (!held_) return false;
    held_ = false;
    const bool committed = ask("COMMIT;");
    end();
    return committed;
  }

 private:
  // Sends one line and waits until the child has run it.
  bool ask(const QByteArray& line) {
    const QByteArray mark = "done-" + QByteArray::number(++asked_);
    process_.write(line + "\n.print " + mark + "\n");
    if (!process_.waitForBytesWritten(10000)) return false;
    QDeadlineTimer deadline(20000);
    while (!output_.contains(mark + "\n")) {
      if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
      process_.waitForReadyRead(50);
      output_ += process_.readAll();
    }
    return true;
  }
  void end() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();  // sqlite3 ends; an open write is rolled back
    if (!process_.waitForFinished(10000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
    output_ += process_.readAll();
  }

  QProcess process_;
  QByteArray output_;
  int asked_ = 0;
  bool held_ = false;
};

}  // namespace testsupport
