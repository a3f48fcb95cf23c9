#pragma once
// Where a document's recognised text goes: its Content field, and a text
// file named after the document (UTF-8, ending in CR LF).

#include <QString>
#include <QtGlobal>
#include <functional>

namespace dao {
class Database;
}

namespace capture {

// The folder for text files: with exportMode 0 the process's private
// temporary folder (the temporary folder when it cannot be made); else
// sPath when not empty, else exportFolder (logging the export format). A
// folder that is missing is made; when that fails, cannotMake(folder,
// temporary folder) is told (the window shows its box) and the temporary
// folder is used. Trimmed, without a trailing "/".
QString ocrOutputFolder(int exportMode, const QString& sPath, const QString& exportFolder,
                        const std::function<void(const QString&, const QString&)>& cannotMake);

// The document's file name before it is made safe: a multipage head row's
// Name + " - 1", a follow-up page's head Name + " - " + its Page, any other
// row's Name (Null as empty).
QString ocrTextBaseName(dao::Database& db, qint32 id);

// folder + "/" + the safe base name + ".txt", made unique ("_001", ...);
// logged as "OCR: Output = ...".
QString ocrTextFilePath(dao::Database& db, qint32 id, const QString& folder);

// Writes text + CR LF to a new file at path (created exclusively, never
// through a link; a name that is taken fails) and, when open is set, hands
// the path to opener. False (logged) when the file cannot be written.
bool WriteOcrTextFile(const QString& path, const QString& text, bool open,
                      const std::function<void(const QString&)>& opener);

// Content := text (replace) or the stored Content followed directly by text.
// False (logged) on a database error, and (logged in red) for a row that
// no longer exists, which changes nothing. *held, when given, tells whether
// the error was another program holding the archive past the wait.
bool storeOcrText(dao::Database& db, qint32 id, const QString& text, bool replace,
                  bool* held = nullptr);

}  // namespace capture
