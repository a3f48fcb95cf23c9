#pragma once
// Which stored paths the tool may work on. A path read from an archive
// (a Databases row) never leads the tool outside the archive's folder, nor
// through a symbolic link: such a file may be read, never changed.

#include <QString>

namespace dbmaint::ArchivePaths {

// Absolute, never climbing with "..", a plain file and not a link.
bool UsableFile(const QString& path);

// The folder holding the path, links resolved; "" when it does not exist.
QString CanonicalFolder(const QString& path);

// A usable file lying in the main database's own folder.
bool InsideFolderOf(const QString& path, const QString& mainPath);

}  // namespace dbmaint::ArchivePaths
