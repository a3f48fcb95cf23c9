#pragma once
// Copies one file, whole or block by block with progress events. One object
// per copy; user-interface thread only.

#include <QObject>
#include <QString>

class CFileCopy : public QObject {
  Q_OBJECT

 public:
  explicit CFileCopy(QObject* parent = nullptr) : QObject(parent) {}

  // True: one whole-file copy without events in between; false (default):
  // 4096-byte blocks, pending events run before each block and
  // ProgressChanged follows each whole percent reached.
  bool SafeCopy() const { return safeCopy_; }
  void SafeCopy(bool whole) { safeCopy_ = whole; }

  // Copies `source` to `destination`, which must not exist unless
  // `overwrite` is given (then it is deleted first). An existing destination
  // without `overwrite` shows the warning "File already exists!"; any other
  // failure shows a box with the error's number and description. Returns
  // true when the destination holds exactly the source's bytes. A copy that
  // fails half-way leaves no destination behind; a file is never copied onto
  // itself.
  bool Copy(const QString& source, const QString& destination, bool overwrite = false);

 signals:
  // The percentage copied; 100 once the copy is complete.
  void ProgressChanged(qint16 percent);

 private:
  bool safeCopy_ = false;
};
