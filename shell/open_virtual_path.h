#pragma once
// frmMain.OpenVirtualPath: opens the folder a path of names ("\A\B\") names,
// making every missing folder of the path first, on the window's folder
// tree and lists.

#include <QString>
#include <cstdint>

#include "folders/folder_paths.h"

class QTreeWidgetItem;

namespace folders {
class MainFolders;
}

namespace shell {

// Empties the viewer (the folder part's loadPicture with 0), resolves the
// path on the part's database making each missing folder, and returns the
// id of the folder the path names (0: the top level). With bReload the
// viewer is emptied again, the folder is opened in the document list, and
// its node, when the tree has one, is selected and expanded.
//
// tnLastAffected, when given, receives the deepest folder of the path that
// existed before and whose node is in the tree with its children loaded,
// else the tree's root node (made when missing); a caller that wants the
// new folders shown loads that node's children again. The node is found
// by its key after the last event pump, so it is valid on return; do not
// keep it across anything that processes events.
//
// pump runs once per name of the path (the window processes its events).
// Throws dao::DaoError on a database failure and std::runtime_error when no
// database is open.
std::int32_t OpenVirtualPath(folders::MainFolders& f, const QString& sVirtualPath, bool bReload,
                             QTreeWidgetItem** tnLastAffected = nullptr,
                             const folders::PathPump& pump = {});

}  // namespace shell
