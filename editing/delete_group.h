#pragma once
// The documents and emptied folders of a folder deletion, removed in
// groups: each commit of the main database carries many whole documents
// (and the folders they emptied), and each sub database drops the group's
// pictures in one commit of its own. A commit costs a flush to the disk,
// so one a document made a large deletion last minutes. A kill at any
// moment still leaves every document whole or absent: a group's rows go
// together, after its pictures' deletes were made and before they commit
// (at worst a picture stays that no row names); a picture that cannot go
// keeps the whole group.

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QtGlobal>

#include "editing/delete_rows.h"
#include "editing/delete_walks.h"

namespace editing {

// When a group is committed: at so many documents, or once it has been
// gathering for so long, whichever comes first. The time keeps a slow
// disk or a slow look-up from holding many seconds of work in one commit;
// the count keeps a commit from growing without end on a fast one.
struct DeleteGroupLimits {
  int documents = 500;
  int milliseconds = 500;
};
// For tests: other limits (a group of one document commits each on its
// own). Answers the limits that were in force.
DeleteGroupLimits SetDeleteGroupLimits(DeleteGroupLimits limits);

// A document found in the walk, its pictures not looked up yet.
struct GroupDocument {
  qint32 id = 0;             // the child the document was found as
  QList<qint32> rows;        // its Folders rows, head first
  QList<QVariant> databases; // each row's DatabaseID, to look pictures up sub database by sub database
  qint32 foundIn = 0;        // the folder the walk found it in: it goes only while it lies there
};

class DeleteGroup {
 public:
  // top: the folder whose subtree is being deleted.
  DeleteGroup(const DeleteHooks& hooks, qint32 top);
  DeleteGroup(const DeleteGroup&) = delete;
  DeleteGroup& operator=(const DeleteGroup&) = delete;

  void add(GroupDocument document);
  // Looks up the pictures of the documents added since the last call, one
  // sub database after the other (switching the open sub database costs an
  // open). A document a picture of which is missing or out of reach stays
  // whole, with the red line "Unable to delete document [id]" (and the
  // reason when another process holds its sub database, which is then not
  // tried again in this deletion). False when one stayed.
  bool resolve();
  // An emptied folder: its row goes with the group's documents, in the
  // same commit or a later one, never before them.
  void addFolder(qint32 id);
  // The group carries enough for a commit (see DeleteGroupLimits).
  bool full() const;
  // Resolves what is left, then removes the group's pictures and rows
  // (RemoveDocumentRows). False when something stayed: a document (see
  // resolve), a folder row that was gone already ("Unable to delete
  // reference [id]"), or the whole group when a picture or the rows could
  // not be removed. Documents another program moved out of their folder
  // meanwhile, or whose folder it moved out of the subtree, are left where
  // they lie now (the rest of the group goes without them), and a folder
  // something was filed in or that was moved out meanwhile keeps its row;
  // neither makes the result false: the deletion's last look finds what
  // stayed in the subtree.
  bool flush();

 private:
  // What goes, in the order the walk let it go: a document (its rows
  // next in rows_, rowCounts_ of them) or a folder.
  struct Entry {
    qint32 id = 0;
    bool folder = false;
  };
  const DeleteHooks& h_;
  qint32 top_ = 0;
  QList<GroupDocument> unresolved_;
  QList<Entry> entries_;
  QList<RowPicture> rows_;
  QList<int> rowCounts_;
  QList<qint32> folders_;
  // Sub databases (by DatabaseID) another process held when tried, with the
  // reason: each is tried once in a deletion, not once a row or a folder.
  QHash<QString, QString> held_;
  int documents_ = 0;
  QElapsedTimer started_;
};

}  // namespace editing
