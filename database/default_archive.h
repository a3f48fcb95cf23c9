#pragma once
// The installer's part for a fresh program folder: the default archive.

#include <QString>

namespace archive {

enum class InstallResult { Written, AlreadyThere, Failed };

// Writes the empty main database "Scanbases/Scanbase30.dat" below
// programFolder from the template, making the folder when needed. An
// existing file (or anything else at that name) is never touched.
InstallResult installDefaultArchive(const QString& programFolder, QString* error = nullptr);

}  // namespace archive
