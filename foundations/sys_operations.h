#pragma once
// Operating-system actions several windows need: the folder picker with a
// remembered start folder, keeping a window on top, opening a file with the
// program the desktop associates with it (waiting for it or not), removing a
// temporary document after viewing, the read-only attribute, and the lock
// test of a database file. User-interface thread only.

#include <QString>

class QWidget;

namespace SysOperations {

// The folder picker, starting at g_sLastExportLocation (which a given
// `startFolder` replaces first). A choice is remembered there and returned;
// a cancel returns "" and keeps the remembered folder.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder = QString());

// Keeps the window above all normal windows, or returns it to them. Returns
// 1 when put on top, 0 otherwise.
int SetTopMost(QWidget* window, bool onTop);

// The full path of the program the desktop associates with the file: its MIME
// type's default application (the XDG mimeapps lists), that entry's Exec
// program found on PATH; "" unless that is an existing normal file.
QString FindAssociatedProgram(const QString& file);

// Opens the file with its program. Without waiting, the program is started
// on its own (a web address goes to the desktop's opener). Waiting: the
// program busy and its main window disabled while the wait window shows, the
// associated program started as a child and waited for. A failure shows
// warning 972 and leaves the program idle.
void OpenWithAssociatedProgram(const QString& file, bool wait);

// Hands a file or a web address to the desktop. Without waiting, the
// desktop's opener is started on its own; waiting, the file's associated
// program is started as a child and waited for, pending events handled
// meanwhile. A failure shows a warning titled "Error..." with the number and
// description of what failed (2: the opener could not be started, 31: no
// program is associated with the file) and answers false.
bool ShellOpenFile(const QString& file, bool wait);

// Warning 972 ("The file '<file>' could not be opened. ...") with title 973.
void ShowOpenFailure(const QString& file);

// Opens the file and waits; afterwards the file is deleted (read-only
// cleared first) when more than 0.4 seconds passed, and kept otherwise.
void OpenTempFileAndDelete(const QString& file);

// Sets or clears the read-only attribute (the owner's write permission, as
// FileOperations::IsReadOnly reads it). Nothing is written when the file is
// already so; a file whose attributes cannot be read is left alone, and so is
// a symbolic link and whatever it leads to.
void SetReadOnly(const QString& file, bool readOnly);

// The decision after a viewed temporary file: deleted when more than 0.4
// seconds (`elapsedMs` on a monotonic clock) passed and it still exists.
void DeleteAfterViewing(const QString& file, qint64 elapsedMs);

}  // namespace SysOperations
