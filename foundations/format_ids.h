#pragma once
// Format identifiers of stored-file documents ("FFSTR_PDF", ..., "FFSTR_UDF"
// and a letter) and the user-defined formats file "Sortavo.efd" in the
// program folder: one format a line, "letter;extension;description".
// The program never writes that file. User-interface thread only.

#include <QString>

namespace User {

// The extension (with its dot) of an identifier. Identifiers are compared
// case-exactly; "MP..." gives ".tif"; an unknown identifier leaves the
// extension as it was. False only for a user-defined identifier that the
// formats file does not hold.
bool FormatIdToExtension(const QString& identifier, QString& extension);

// The identifier of an extension given with its dot, compared blind to case:
// a built-in identifier, "FFSTR_UDF" with the format's letter in `letter`,
// or empty when the extension is unknown.
QString ExtensionToFormatId(const QString& extension, QString& letter);

// Searches the formats file by extension when `extension` is not empty
// (filling `letter`), else by the one-character `letter` (filling
// `extension`, without its dot). The first matching line wins.
bool LookupUserFormat(QString& extension, QString& letter);

// "*.abc;" for every format with a letter A-Z, in file order.
QString GetUserFormatFilter();

// The formats file: the program folder and "Sortavo.efd".
QString UserFormatsFile();

// As LookupUserFormat and GetUserFormatFilter, on a formats file at `file`.
bool LookupUserFormatIn(const QString& file, QString& extension, QString& letter);
QString GetUserFormatFilterIn(const QString& file);

}  // namespace User
