#pragma once
// The new-folder command (command id 10): asks for a name and notes, makes
// the folder under the current one, shows its node in the tree and opens it.
// Each step that fails is logged ("Error code n"), reported (text 681) and
// passed over; a folder row that could not be stored ends the command.

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;
class dlgNewFolder;

namespace dao {
class Database;
}

namespace folders {

// What the command needs of the main window. A hook that fails throws
// (dao::DaoError or another std::exception).
struct NewFolderHooks {
  QWidget* owner = nullptr;                      // the dialog's owner
  bool adminMode = true;                         // m_bAdminMode
  std::function<dao::Database*()> mainDatabase;  // g_dbMain; null when none is open
  std::function<std::int32_t()> currentFolder;   // frmMain.GetParent
  // Shows the prepared dialog modally; absent: exec().
  std::function<void(dlgNewFolder&)> showDialog;
  // tvFolders has a selected node.
  std::function<bool()> treeHasSelection;
  // Expands the selected node, adds "FK" + newId with `name` as the last
  // child of "FK" + parentId, sorts the new node's children, scrolls it into
  // view and sorts its parent's children.
  std::function<void(std::int32_t parentId, std::int32_t newId, const QString& name)> addNode;
  // frmMain.FoldersLoad(id, 0, True, False).
  std::function<void(std::int32_t id)> openFolder;
};

// The id of the folder made, 0 when none was.
std::int32_t NewFolder(const NewFolderHooks& hooks);

// The folder of a new-folder dialog, made at its OK (CreateFolderRow with
// the dialog's name and notes; `parent` -1: `current`). False when another
// program keeps the archive past the wait: the user was told over the
// dialog, which stays open. Otherwise true, with newId the folder made, 0
// when it could not be (any other failure). Never throws.
bool CreateFolderAtOk(dao::Database& db, std::int32_t& parent, std::int32_t current,
                      dlgNewFolder& dlg, std::int32_t& newId);

}  // namespace folders
