#pragma once
// File names the platform layers hand out themselves: the free numbered name
// beside a taken one, a name's extension, the program folder. The
// foundations' file operations offer the same to the layers above.

#include <QString>
#include <functional>

namespace files {

// A path that names nothing existing: the path itself when free, else the
// path with "_001", "_002", ... before its (lower-case) extension. Empty when
// the counter runs out (32767 names taken).
QString UniqueFileName(const QString& path);
// The same, where a name `alsoTaken` answers true for counts as taken too
// (a name promised to a file not yet there).
QString UniqueFileName(const QString& path, const std::function<bool(const QString&)>& alsoTaken);

// The extension with its dot, in lower case; empty when the last part has no
// dot. "a.TAR.GZ" gives ".gz", "/x/.profile" gives ".profile".
QString GetExtension(const QString& path);

// Whether two paths name one file (links followed): another spelling of a
// path, or a hard link to its file, is the same file. False when either
// does not exist.
bool SameFile(const QString& a, const QString& b);

// The program folder: the executable's folder, without a trailing "/".
QString ProgramFolder();

}  // namespace files
