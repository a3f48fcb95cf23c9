#pragma once
// Path and file operations on native paths: "/" separates, "/" is the root,
// a hidden file is one whose name starts with ".", and "*" and "?" are the
// only wildcards ("[" is an ordinary character).
//
// The process's current folder moves: DirExists, and GetTempDir,
// GetWindowsDir and MakePath through it, leave the folder they tested
// current. No code may rely on the current folder. User-interface thread
// only; nothing here raises or logs.

#include <QString>

namespace FileOperations {

// True when the path is not empty and names a normal file: a directory
// search that leaves out folders, hidden files and special files (devices,
// pipes, sockets). "*" and "?" in the last part match any normal file.
bool FileExists(const QString& path);

// True when the path can be made the current folder, which it then stays;
// false (current folder unchanged) otherwise, the empty text included.
bool DirExists(const QString& path);

// True when the file cannot be written: it is missing, its owner's write
// permission is off (the read-only attribute), or this user may not write it
// (another user's file, a read-only file system).
bool IsReadOnly(const QString& path);

// The text with each of \ / * ? < > | : and " replaced by "#".
QString SafeFileName(const QString& text);

// A path that names nothing existing: the path itself when free, else the
// path with "_001", "_002", ... before its (lower-case) extension. Empty when
// the counter runs out (32767 names taken).
QString UniqueFileName(const QString& path);

// Whether two paths name one file (links followed): another spelling of a
// path, or a hard link to its file, is the same file. False when either
// does not exist.
bool SameFile(const QString& a, const QString& b);

// The drive of a path: the mount point of the file system holding it (or
// its nearest existing folder), with a trailing "/"; empty for a relative
// or empty path.
QString GetRootPath(const QString& path);
// The extension with its dot, in lower case; empty when the last part has no
// dot. "a.TAR.GZ" gives ".gz", "/x/.profile" gives ".profile".
QString GetExtension(const QString& path);
// The part after the last "/" (the whole text without one).
QString GetFileName(const QString& path);
// The part before the last "/", without a trailing "/"; "/" for a name in the
// root, empty when the path holds no "/".
QString GetParentDir(const QString& path);

// A new, empty file in `folder` named with the first three characters of
// `prefix` (made safe), four hex digits and ".tmp", created so that no
// existing file is ever taken. When none can be made: a free name
// "vmtrovtmp[_NNN].tmp" in the folder, not created.
QString GetTempFile(const QString& folder, const QString& prefix);

// The temporary folder (QDir::tempPath(), then /tmp, then the program
// folder), without a trailing "/". Kept once found, looked up again when it
// has gone.
QString GetTempDir();
// The user's settings folder (in place of the Windows folder), without a
// trailing "/"; the home folder when it does not exist.
QString GetWindowsDir();
// The program folder: the executable's folder, without a trailing "/".
QString GetAppPath();

// Creates every missing folder of an absolute path; a relative path creates
// nothing. Stops silently at the first folder it cannot make. The current
// folder is restored.
void MakePath(const QString& path);

}  // namespace FileOperations
