#pragma once
// For tests: another program holding a database file - the sqlite3 command
// in a child process that has begun a transaction and keeps it open until
// release() or its end. Its lock is another process's, seen through the
// file system as any other program's would be. A write (BEGIN IMMEDIATE)
// lets others read and makes their writes wait; an exclusive hold (BEGIN
// EXCLUSIVE), as a program that writes a large picture, compacts or checks
// the archive takes, makes their reads wait too. Statements given to run()
// become part of the transaction.
//
//   testsupport::OtherProgramHold other(path, OtherProgramHold::Hold::Write);
//   ASSERT_TRUE(other.held()) << other.output().toStdString();
//   other.run("UPDATE Folders SET Date = '20240101' WHERE ID = 3");
//   ... a write of ours now waits ...
//   other.release();  // commits

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace testsupport {

class OtherProgramHold {
 public:
  enum class Hold { Write, Exclusive };

  // Starts the child and waits until it holds `path` (see held()); a lock
  // of another connection is waited for two seconds at most.
  explicit OtherProgramHold(const QString& path, Hold hold = Hold::Exclusive);
  // Ends the transaction and the child, if still running.
  ~OtherProgramHold();
  OtherProgramHold(const OtherProgramHold&) = delete;
  OtherProgramHold& operator=(const OtherProgramHold&) = delete;

  // Whether the child holds the file.
  bool held() const { return held_; }
  qint64 pid() const { return process_.processId(); }
  // What the child wrote so far, its errors included (why it did not hold).
  QString output() const { return QString::fromUtf8(output_); }

  // Runs statements inside the transaction; false when they failed.
  bool run(const QString& sql);
  // Commits what the transaction did and lets the file go; the child ends.
  // Safe to call from inside a wait for the lock (it uses no event loop).
  bool release();

 private:
  // Sends one line and waits until the child has run it.
  bool ask(const QByteArray& line);
  void end();

  QProcess process_;
  QByteArray output_;
  int asked_ = 0;
  bool held_ = false;
};

}  // namespace testsupport
