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

// Replaces `databasePath` by the bytes of `newFile`; a path that is (or
// passes through) a link names the real file, which is replaced in its own
// folder while the link stays. The bytes are copied to the real file's
// temporary name (created new, never through a link), checked for length,
// flushed to disk with the folder, then renamed over the file, and the
// folder flushed again. When `expected` is given and the file no longer
// matches it, nothing is replaced. The file keeps its permission bits.
// On any failure the file is left as it was, the temporary file is removed
// and the reason is returned; nothing on success. `newFile` is not touched.
std::optional<QString> ReplaceFileWith(const QString& databasePath, const QString& newFile,
                                       const std::optional<FileStamp>& expected);

}  // namespace archive
