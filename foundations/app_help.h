#pragma once
// The help of the help buttons and F1 keys: the help file opened with the
// program the desktop associates with its pages. User-interface thread only.

#include <QString>

class QWidget;

namespace AppHelp {

// The help file beside the program: the manual's start page,
// <program folder>/Help/sortavo5/index.htm, every topic a page beside it.
QString DefaultHelpFile();

// Opens the topic's page of the help file (g_sHelpFile, or the default when
// that is not set) with the page's associated program, started on its own:
// the page named `topic` in the help file's folder, or the help file itself
// when there is no such page. Does nothing in command mode. A missing file,
// no associated program, or one that cannot be started logs "Unable to
// display help: 0" (line left open) and shows the box "Unable to display
// help!". `caller` is not used.
void ShowHelp(QWidget* caller, const QString& topic);

}  // namespace AppHelp
