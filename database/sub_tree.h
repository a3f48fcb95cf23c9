#pragma once
// Every row below a folder, depth first, for the commands that work on whole
// folders (recognition, export, the subtree search).

#include <QtGlobal>
#include <vector>

namespace DAOImpl {

struct SubTreeItem {
  qint32 ID = 0;
  bool IsFolder = false;
  bool IsStoredFile = false;  // Template1 set and neither "MP..." nor "MC..."
};

// Appends after the list's current last element: the rows whose Parent is
// nFolderId (0: the top level), then each of their subtrees in turn. The
// flags hold at every depth: bFoldersOnly lists folders only, bSkipPages
// leaves follow-up pages out. bDoEvents lets pending events run before each
// direct child's subtree (top level only). A row already listed, or the
// folder itself, is not listed again (logged in red), so a Parent cycle
// ends. Uses the open main database; failures are stepped over.
void DBGetSubTree(qint32 nFolderId, std::vector<SubTreeItem>& items, bool bFoldersOnly,
                  bool bDoEvents, bool bSkipPages);

}  // namespace DAOImpl
