#pragma once
// Who has a database file open, seen by every process.
//
// Each file this process opens through the layer gets one descriptor of the
// layer's own, carrying an open-file-description lock on a byte far past any
// byte SQLite locks: a read lock while the file is open shared, a write lock
// while it is open exclusively. So an exclusive open fails while anyone else
// has the file open, and any open fails while someone holds it exclusively,
// in this process or in another, at once and without waiting.
//
// Within the process, holders of one file are counted per inode. The
// descriptor is closed only when the last holder lets go, after its SQLite
// connection has closed: closing any descriptor of a file drops the process's
// record locks on it, SQLite's included.

#include <QString>
#include <atomic>
#include <memory>

namespace dao::detail {

class FilePresence {
 public:
  // Registers a holder of the existing file at path. Throws DaoError 3051
  // when the file is held exclusively elsewhere, or when exclusive is asked
  // and anyone else holds it; 3051 as well when write access is asked and
  // the file cannot be opened for writing; 3024 when it is missing.
  static std::unique_ptr<FilePresence> acquire(const QString& path, bool exclusive,
                                               bool writeAccess);
  ~FilePresence();
  FilePresence(const FilePresence&) = delete;
  FilePresence& operator=(const FilePresence&) = delete;

  // Reads up to size bytes at offset through the layer's descriptor; the
  // count read, or -1.
  long long read(void* buffer, long long size, long long offset) const;
  long long fileSize() const;
  // Whether the file could be opened for writing.
  bool writable() const;

  // Counts the changes made to the file through any connection of this
  // process, so that values read earlier can be known to be stale.
  unsigned long long changeCount() const;
  void noteChange();

  struct Entry;  // one per file the process holds

 private:
  explicit FilePresence(std::shared_ptr<Entry> entry, bool exclusive);
  std::shared_ptr<Entry> entry_;
  bool exclusive_;
};

}  // namespace dao::detail
