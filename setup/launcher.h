#pragma once
// What the language dialog does, without the dialog: the language list, the
// installer each entry starts (relative to the current folder, which the
// launcher never changes), the movie below the launcher's own folder, and
// starting or opening them.

#include <QString>
#include <QStringList>

namespace Setup {

struct Language {
  const char* text;       // as the list shows it
  const char* installer;  // relative to the current folder
};

// In list order (the list is sorted): English, then Dutch.
inline constexpr Language kLanguages[] = {
    {"English (United States)", "English/Setup"},
    {"Nederlands (Standaard)", "Dutch/Setup"},
};

// The installer of list index `index`, as a path below the current folder;
// empty for any other index (no selection).
QString InstallerPath(int index);

// The movie below the launcher's folder.
QString MoviePath(const QString& programFolder);

// Whether the file can be opened for reading.
bool FileReadable(const QString& path);

// Starts the program detached, in the current folder, without arguments.
// False with the reason when it cannot be started.
bool StartDetached(const QString& program, QString* reason);

// Opens the file with the desktop's program for its type (xdg-open),
// without waiting; its result is not looked at.
void OpenWithDesktop(const QString& path);

}  // namespace Setup
