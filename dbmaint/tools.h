#pragma once
// The tool's log writer, its texts and small helpers. User-interface thread.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QTreeWidget;

namespace ado {
class Recordset;
}

namespace dbmaint::Tools {

// Appends text and CR LF to g_sLogFileName, opening and closing the file for
// every line (so each line is on disk when this returns). Nothing while no
// log file is set; a file that will not open loses the line.
void WriteLog(const QString& text);

// Appends the lines as WriteLog does, in one write, and has them on disk
// (synced) before it returns. Nothing when they are there, or when no log
// file is set; the system's reason when the file would not take them.
std::optional<QString> WriteLogDurably(const QStringList& lines);

inline const QString kNoResource = QStringLiteral("Resources not found");

// The companion library's text `id`, at most 1023 characters; the default
// when the library or the text is missing. The library is loaded at the
// first text and stays loaded until the process ends.
QString LoadResString(int id, const QString& defaultText = kNoResource);

// "mm:ss", or "h:mm:ss" from an hour on; "???" for a negative count.
QString FormatSeconds(std::int32_t seconds);

// Closes the recordset when it is open; a closed one is left alone.
void CloseRecordset(ado::Recordset& rs);

// True when more than one row of the list is selected.
bool ListViewMultiSelected(const QTreeWidget* list);

}  // namespace dbmaint::Tools
