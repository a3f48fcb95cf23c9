#pragma once
// The files of the archive another program held past the wait for their
// lock during one check (dao::DaoError::held()): its write, a compaction or
// a check of its own. Such a file is in use, not damaged. It is logged once
// with the lock's error and not tried again in the run, so the check waits
// once per file rather than once per document; none of its documents is
// examined, listed or repaired; and the user is told once, at the end.

#include <QString>
#include <QStringList>
#include <set>

namespace dao {
class DaoError;
}

namespace dbmaint {

class HeldFiles {
 public:
  // Notes the file; the first time, its log line names it and the lock.
  void Note(const QString& path, const dao::DaoError& e);
  bool Contains(const QString& path) const;
  bool Empty() const { return paths_.isEmpty(); }
  // As first named, in the order met.
  const QStringList& Paths() const { return paths_; }
  // The box at the check's end: the files not checked, then why.
  QString Message() const;

 private:
  // One file reached by two names (as stored, beside the main database)
  // counts once.
  static QString Key(const QString& path);

  QStringList paths_;
  std::set<QString> names_;  // every name met, for the cheap test first
  std::set<QString> keys_;
};

}  // namespace dbmaint
