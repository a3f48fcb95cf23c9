#pragma once
// The process's own folder for temporary files: made on first use under the
// temporary folder with mkdtemp (mode 0700, so no other user can take or
// plant a name in it), removed with its contents when the process ends. A
// folder left by a process that no longer runs is removed at the next start.
// Files in it are created new (O_EXCL), never through a link.

#include <QString>

namespace PrivateTemp {

// The folder's path, made when missing; "" when it cannot be made.
QString Folder();

// A path in the folder under `name` where nothing is, removing what this
// process left there before; a writer creates the file itself. "" when the
// folder cannot be made or the name cannot be freed.
QString FreshPath(const QString& name);

// A new, empty file in the folder, named as FileOperations::GetTempFile
// names one after `prefix`; "" when the folder cannot be made or no name
// is free there.
QString NewFile(const QString& prefix);

// Creates `name` new in the folder (O_CREAT | O_EXCL | O_NOFOLLOW, mode
// 0600), after removing what this process left there, and writes `bytes`.
// The path, or "" on any failure (nothing is left then).
QString WriteNewFile(const QString& name, const QByteArray& bytes);

// Removes the folder and everything in it (links removed, never followed).
void Remove();

// Removes a folder tree without following a link anywhere in it; nothing
// when the path is not a folder (a link to one included).
void RemoveTree(const QString& folder);

// Removes the folders under `tempRoot` that processes of this user left and
// that no longer run. Returns how many went.
int RemoveStale(const QString& tempRoot);

}  // namespace PrivateTemp
