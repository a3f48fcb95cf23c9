#pragma once
// Dragging documents and folders onto the folder tree: the drag text, the
// rules of a drag over the tree and what the end of each drag does. The tree
// and the lists call these from their drag events and fill the hooks.

#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>
#include <optional>

namespace folders {

// Drag-over states.
inline constexpr int kDragEnter = 0;
inline constexpr int kDragLeave = 1;
inline constexpr int kDragOver = 2;

// "H" + the decimal id of the control the drag comes from.
QString MakeDragText(std::int64_t sourceId);
// The number after a drag text's first character; nullopt when the rest is
// not a decimal number.
std::optional<std::int64_t> ParseDragText(const QString& text);

// What the tree keeps of a drag. Keys are node keys; empty for none.
struct TreeDragState {
  QString nodePressed;  // m_nodePressed
  bool m_bTreeDragging = false;
  bool m_bDropAllowed = false;
  bool m_bDragOverTree = false;
  QString dropHighlight;
};

struct DragOverInput {
  bool gateClosed = false;  // command mode, the reader, or a read-only database
  QString dragText;
  std::int64_t listId = 0;  // id of lvActiveRef
  std::int64_t treeId = 0;  // id of tvFolders
  int state = kDragOver;
  QString nodeAtPointer;
  // node is `of` itself or lies below it (frmMain.NodeIsDescendant).
  std::function<bool(const QString& node, const QString& of)> isDescendant;
  // The key of a node's parent node.
  std::function<QString(const QString& node)> parentOf;
};

// A drag over the tree: updates the state and returns the effect, `incoming`
// where the effect is left as it came in.
Qt::DropAction TreeDragOver(TreeDragState& s, const DragOverInput& in, Qt::DropAction incoming);

struct DropHooks {
  bool gateClosed = false;
  std::function<bool()> multiSelection;    // frmMain.lvMultiSelection
  std::function<bool()> selectedIsFolder;  // frmMain.IsFolderItem of the selected item
  std::function<void(bool busy)> setBusyPointer;
  std::function<void(bool occupied, bool setFocus)> setOccupied;
  std::function<void(std::int32_t dest)> moveToFolder;  // frmMain.DBMoveToFolder
  std::function<void()> clearPressedItem;               // the list's m_itemPressed
  // ECF.MoveFolder(src, dest, False): 0 done, 15 refused; a database failure
  // is thrown (dao::DaoError) before the tree changes.
  std::function<int(std::int32_t src, std::int32_t dest)> moveFolder;
  std::function<void()> deselectPressed;
  std::function<void(const QString& node)> nodeClick;  // the tree's NodeClick handling
  // FoldersLoad(id, 0, False, False) and selects the node of the folder on show.
  std::function<void(std::int32_t id)> openFolder;
};

// End of a list drag: asks (text 1073, 1064 or 1074) and on Yes moves the
// selection under the highlighted folder.
void ListDragComplete(TreeDragState& s, const DropHooks& h);
// End of a folder drag: asks (text 1064) when the drop was allowed and on Yes
// moves the folder (box 1066 when it could not); then opens the target.
void TreeDragComplete(TreeDragState& s, const DropHooks& h);

}  // namespace folders
