#pragma once
// The tool's revisions of the path helpers. Where they agree with the
// program's own (foundations/file_operations.h) those are used as they are.

#include <QString>

#include "foundations/file_operations.h"

namespace dbmaint::FileOperations {

using ::FileOperations::FileExists;
using ::FileOperations::GetFileName;
using ::FileOperations::GetRootPath;
using ::FileOperations::GetTempFile;
using ::FileOperations::IsReadOnly;

// From the last "." of the whole path to its end, in lower case; "" without
// a dot. The dot's place is not compared with the last "/": for the
// extension of a file name, pass the name (GetFileName) alone.
QString GetExtension(const QString& path);

// The path itself when no file is there, else the path with "_001",
// "_002", ... before its extension (as GetExtension finds it); "" once the
// 16-bit counter runs out. Nothing is created.
QString UniqueFileName(const QString& path);

// The path less its file name, without a trailing "/"; "" for a file in
// "/" and for a path without "/".
QString GetParentDir(const QString& path);

// The log file of a main database: the path less its file name's extension,
// then ".log" (a dot in a folder name does not count).
QString LogFileNameFor(const QString& databasePath);

}  // namespace dbmaint::FileOperations
