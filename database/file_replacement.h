#pragma once
// Replacing a database file by a checked new version without ever leaving
// the folder without one good copy: the new bytes are written beside the
// file under a name no reader takes for a database, flushed with the folder,
// and renamed over the file in one step.

#include <QString>
#include <cstdint>
#include <optional>

namespace archive {

// What a file looked like when its copy was taken: a later difference means
// another program wrote to it.
struct FileStamp {
  std::int64_t size = -1;
  std::int64_t modifiedNs = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of a normal file (links followed); nothing when it is missing.
std::optional<FileStamp> StampOf(const QString& path);

// The name the new bytes take beside `databasePath` until the rename: the
// file's name with ".$$$" added, in the same folder.
QString ReplacementTempPath(const QString& databasePath);

// Removes what an interrupted replacement left beside `databasePath` (a file
// or a link at the temporary name; a link is removed, never followed).
// True when something was removed.
bool RemoveLeftoverReplacement(const QString& databasePath);

// The rollback journal SQLite keeps beside a database file. It belongs to
// whatever file bears the name: a database renamed away leaves its journal
// behind, and one renamed in takes on the journal it finds there, which the
// next open would roll back into it.
QString JournalPath(const QString& databasePath);

// Whether a journal lies beside `databasePath` that SQLite would roll back
// (a regular file whose first byte is not zero); a committed or rolled-back
// journal that was kept open is zeroed at its head and does not count.
bool HasLiveJournal(const QString& databasePath);

// Rolls back what a writer that stopped in a transaction left in the
// journal beside `databasePath`, through a short read-write open of the
// file. True when no live journal is left afterwards; False when one stays
// (the file missing or not writable, or a writer still at work on it).
bool SettleJournal(const QString& databasePath);

// Removes the journal beside a name at which no file lies (never through a
// link): it belongs to no database any more and would be rolled back into
// the next file to take the name. True when something was removed.
bool RemoveOrphanJournal(const QString& databasePath);

// Replaces `databasePath` by the bytes of `newFile`; a path that is (or
// passes through) a link names the real file, which is replaced in its own
// folder while the link stays. The bytes are copied to the real file's
// temporary name (created new, never through a link), checked for length,
// flushed to disk with the folder, then renamed over the file, and the
// folder flushed again. When `expected` is given and the file no longer
// matches it, nothing is replaced; nor is it while a live journal lies
// beside the file, which would be rolled back into the new bytes. The file
// keeps its permission bits.
// On any failure the file is left as it was, the temporary file is removed
// and the reason is returned; nothing on success. `newFile` is not touched.
std::optional<QString> ReplaceFileWith(const QString& databasePath, const QString& newFile,
                                       const std::optional<FileStamp>& expected);

}  // namespace archive
