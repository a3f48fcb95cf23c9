#pragma once
// The What's-This texts of the settings dialog: a text file in the program
// folder, "Help/trovcfg.hlp", one line per context id: the id, a tab, the
// text. While the dialog is loaded that file is the application's help file.

#include <QHash>
#include <QString>

// The application's help file: the file the help-file command opens. Empty
// unless a window set one of its own.
extern QString g_sAppHelpFile;

namespace settings {

// The settings dialog's help file under the program folder.
QString settingsHelpFile();

// The texts of `path` by id. Lines that are not "<number><tab><text>" are
// passed over; a missing, unreadable or oversized file (over 1 MB) gives none.
QHash<int, QString> readHelpTexts(const QString& path);

}  // namespace settings
