#pragma once
// For tests: the folder part laid out on its client area as the main window
// places it (tree above, tab strip, the lists below), shown, and with the
// window's handlers on its tree and lists.

class QWidget;

namespace folders {
class MainFolders;
}

namespace folderstest {

void ShowPart(QWidget& client, folders::MainFolders& part);

}  // namespace folderstest
