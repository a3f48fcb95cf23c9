#pragma once
// The files an import did not store, each with its reason, told once when
// the import ends, so that no file goes missing without a word.

#include <QString>
#include <vector>

namespace capture {

enum class LeftOutReason {
  Empty,     // the file holds no byte
  TooLarge,  // a stored file above the largest one an archive keeps
  DiskFull,  // the archive's disk had no room for it
  NotStored,  // any other failure; the log holds its error
  Held        // another program held the archive past the wait
};

// Why `path`, an existing file, was not stored when no box told the user.
LeftOutReason LeftOutReasonOf(const QString& path);

class LeftOutFiles {
 public:
  void Add(const QString& path, LeftOutReason reason);
  bool IsEmpty() const { return files_.empty(); }

  // The message: the first kNamed files by name (shortened to kNameLength
  // characters) with their reasons, then how many more there were.
  QString Message() const;

  // Shows Message in a warning box, which pumps events until answered (a
  // file left out for another program's hold: as the box that tells the
  // hold, User::ShowDatabaseInUse, with Message as what was not done); in
  // command mode writes it to the log instead: the client gets its own
  // failure answer, and a box would hold the command until someone came.
  // Nothing when no file was left out.
  void Tell() const;

  // A box naming more files, or longer names, outgrows a small screen.
  static constexpr int kNamed = 10;
  static constexpr int kNameLength = 40;

 private:
  struct Entry {
    QString name;
    LeftOutReason reason;
  };
  std::vector<Entry> files_;
};

}  // namespace capture
