#pragma once
// The help of the help buttons and F1 keys: the help file opened with the
// desktop's viewer. User-interface thread only.

#include <QString>

class QWidget;

namespace AppHelp {

// The help file beside the program: <program folder>/Help/sortavo5.chm.
QString DefaultHelpFile();

// Opens the help file (g_sHelpFile, or the default when that is not set).
// The viewer shows the file from its start: a desktop viewer takes no topic.
// Does nothing in command mode. A missing file or a desktop without a viewer
// logs "Unable to display help: 0" (line left open) and shows the box
// "Unable to display help!". `caller` is not used.
void ShowHelp(QWidget* caller, const QString& topic);

}  // namespace AppHelp
