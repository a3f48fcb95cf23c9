#pragma once
// A stopwatch in seconds for the timing lines of the log. It runs on a
// monotonic clock, so a measurement over midnight or across a change of the
// system time stays right.

#include <QElapsedTimer>
#include <QString>

class CMeasureTime {
 public:
  // Starts measuring.
  CMeasureTime() { started_.start(); }

  // Decimals of Elapsed (default 2; kept within 0 to 7).
  void Precition(int decimals);
  // Starts again from now.
  void Reset() { started_.restart(); }
  // Seconds since the start, rounded to the set decimals.
  float Elapsed() const;
  // Marks a measuring point in the caller's code; has no effect.
  void PrintToDebug(const QString& description = QStringLiteral("Time elapsed: ")) const {
    (void)description;
  }

 private:
  QElapsedTimer started_;
  int precition_ = 2;
};
