#pragma once
// The program the desktop associates with a file, as freedesktop.org
// describes it: the file's MIME type (by name and contents), its default
// application in the mimeapps lists of the XDG configuration and data
// folders, else an application whose entry declares the type (mimeinfo.cache
// or MimeType lines, less the removed associations, none that needs a
// terminal), and that desktop entry's Exec line turned into an argument
// vector. The type's parent types follow it, each looked up the same way.
// Lists, caches and entries count only as regular files, each read up to a
// bounded size: a named pipe or a device there is passed over at once.

#include <QString>
#include <QStringList>
#include <optional>

#include "foundations/exec_line.h"

namespace SysOperations {

struct AssociatedCommand {
  QString program;        // full path of an existing normal file
  QStringList arguments;  // the Exec line's arguments with the file put in
};

// The command for the file, or nothing when no usable program is found.
// `typeOf`, when given, names a file whose type counts instead of the file's.
std::optional<AssociatedCommand> ResolveAssociatedCommand(const QString& file,
                                                          const QString& typeOf = QString());

// Starts the file's program on its own, not waited for. False when there is
// no usable program or it did not start: unlike the desktop's opener, which
// reports success before it finds out that nothing takes the file.
bool StartAssociatedProgram(const QString& file);

}  // namespace SysOperations
