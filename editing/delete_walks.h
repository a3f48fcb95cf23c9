#pragma once
// The two walks of the delete command over the open archive, without a
// window: a folder's whole subtree, and one document chosen in a list.
// Their neighbours (progress window, picture loader, lists) come as hooks;
// a hook left empty is skipped.

#include <QString>
#include <QtGlobal>
#include <functional>

namespace editing {

struct DeleteHooks {
  // Makes a row's sub database the open one; the main window's OpenPicbase
  // with ForceRemove (its boxes included). Empty: a silent look-up.
  std::function<bool(qint32 id)> openPicture;
  // The progress window's bar (k of n) and caption; Cancelled.
  std::function<void(qint32 value, qint32 max)> setProgress;
  std::function<void(const QString& caption)> setCaption;
  std::function<bool()> cancelled;
  // A Folders row went: its search-result item goes too.
  std::function<void(qint32 id)> rowRemoved;
};

// Removes everything below folder id, depth first, subfolders before the
// documents of their parent; the folder's own row is left to the caller.
// True when everything below went, when there was nothing below, and when
// Cancelled stopped the walk (read before each document and subfolder).
// False when something had to stay, and for an id of 0 or below (nothing
// is removed). A document is removed whole (head and follow-up pages among
// the same children) or kept whole; a folder's row goes only after
// everything below it, in the transaction that finds no row naming it.
// Documents go in groups, many to a commit (delete_group.h); what a group
// holds when Cancel is read still goes. A Parent cycle stops at a folder
// already seen, which is kept. Any number of levels: the walk keeps its
// own stack. Another program may file into the subtree while it is
// emptied: the walk is made again for what came meanwhile, a few times at
// most (then False, with "Not all subitems have been deleted: keep folder
// [id]"); a document it moved out meanwhile stays where it lies now.
bool DBSubTreeDelete(qint32 id, const DeleteHooks& hooks);

enum class FolderDelete {
  Removed,    // everything below went, and the folder's own row with it
  Gone,       // everything below went; the folder's row was gone already
  Kept,       // something had to stay (or the row could not go): the folder stays
  Cancelled,  // Cancel stopped the walk; the folder stays
};
// A folder with everything below it: DBSubTreeDelete, and the folder's own
// row in one transaction with the last look for anything naming it. So no
// row is ever left whose Parent names a folder that is gone: what another
// program files in the folder before that transaction goes with it (the
// walk is made again), what it files after it is refused, since the
// folder no longer stands (archive::FolderStands, checked inside the
// filing's own transaction).
FolderDelete DeleteFolderTree(qint32 id, const DeleteHooks& hooks);

// One document chosen in a list: its row and follow-up pages.
enum class DocumentDelete {
  Removed,
  Kept,  // a picture row is missing: every row stays (text 694)
};
// onRows receives the number of rows the document has (the caller shows
// the progress window for more than one, before the walk). Throws
// dao::DaoError when a picture or the rows could not be removed (a full
// disk, a sub database another process holds): then every row and picture
// stays.
DocumentDelete DeleteDocument(qint32 id, const DeleteHooks& hooks,
                              const std::function<void(int rows)>& onRows = {});

// The Name of Folders row id; "" when Null, missing or unreadable. Throws
// dao::DaoError when another program holds the archive past the wait.
QString RowName(qint32 id);

}  // namespace editing
