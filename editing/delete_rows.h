#pragma once
// Removing one document's rows and pictures from the open archive. The
// order makes a crash or a failure harmless: every picture is looked up
// first (its sub database noted while the row still names it), then the
// pictures are deleted but held uncommitted, then all the document's
// Folders rows go in one transaction of the main database, and only then
// the pictures' deletes commit. A picture that cannot go keeps its
// document whole; a kill leaves at worst a picture no row names; never a
// row without its picture, never half a document.

#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace editing {

// A row about to go and where its picture lies; subPath is empty when no
// picture is to be deleted (none reachable). keptIn names the read-only sub
// database whose picture stays behind the row.
struct RowPicture {
  qint32 id = 0;
  QString subPath;
  QString keptIn;
  // The folder a folder walk found the row in; the row goes only while it
  // still lies there (another program may have moved it out meanwhile).
  // 0: it goes wherever it lies.
  qint32 foundIn = 0;
};

enum class PictureState {
  Found,        // the picture row is there, in a writable sub database
  ReadOnly,     // the picture row is there, but its sub database is read-only
  Missing,      // the sub database opened, but the row is absent
  Unreachable,  // the document's sub database could not be opened
};

// Makes row id's sub database the session's open one through `open` (empty:
// the silent OpenPictureDatabaseOf). False when it did not open. Throws
// dao::DaoError (3218, 3051) when another process holds the file: its
// pictures cannot go now, so the document stays whole and the caller says
// why.
bool OpenPictureDatabaseForDelete(qint32 id, const std::function<bool(qint32)>& open);

// Looks up row id's picture. `open` makes its sub database the session's
// one (the main window's OpenPicbase, which shows its own boxes; empty: the
// silent OpenPictureDatabaseOf). subPath receives the sub database
// when Found or ReadOnly. A picture on read-only media cannot go, but it
// does not keep its document: the rows go and the picture stays where it
// is, named by no row (see RowPictureOf). Throws dao::DaoError (3218, 3051)
// when another process holds the sub database.
PictureState LookUpPicture(qint32 id, const std::function<bool(qint32)>& open, QString& subPath);

// The silent look-up for a row whose DatabaseID is known already (read
// with the row). Throws as LookUpPicture.
PictureState LookUpPictureIn(qint32 id, const QVariant& databaseId, QString& subPath);

// LookUpPicture for a row about to go: what RemoveDocumentRows needs. With
// no `open` and the row's DatabaseID given, LookUpPictureIn. Throws as they
// do.
PictureState RowPictureOf(qint32 id, const std::function<bool(qint32)>& open, RowPicture& row,
                          const std::optional<QVariant>& databaseId = std::nullopt);

// The rows of document id: the row itself and, for a multipage head, its
// follow-up rows ("MC" + id), head first, then by page.
QList<qint32> DocumentRowIds(qint32 id);

// The sub database row id's picture lies in (by its DatabaseID); empty
// when it names none. Throws dao::DaoError.
QString PictureDatabaseOf(qint32 id);
// Makes that sub database the session's open one, silently (no box, no
// log). False when the row names none or it did not open.
bool OpenPictureDatabaseOf(qint32 id);

// What RemoveDocumentRows did.
struct RowsRemoval {
  // Rows no longer in the folder they were found in (foundIn), or gone:
  // then nothing at all was removed, and the caller tries again without
  // their documents.
  QList<qint32> movedAway;
  // The folder rows removed, and those kept because another program
  // changed them meanwhile: a row named them as its Parent when they were
  // to go, or they no longer lay inside (see RemoveDocumentRows).
  QList<qint32> foldersGone;
  QList<qint32> foldersKept;
};

// Deletes the noted pictures, held uncommitted (picture_deletes.h), then
// removes the Folders rows of `rows` in one transaction, then commits the
// pictures' deletes. A picture kept in a read-only sub database is logged.
// `folders` are emptied folder rows that go in the same transaction, after
// the documents' rows, each only when no row names it then; one that was
// gone already is logged "Unable to delete reference [id]". `inside`, when
// given, is asked in that transaction whether a folder (a row's foundIn,
// or one of `folders`) still lies in the subtree being deleted: rows found
// in one another program moved out count as moved away, and such a folder
// is kept. Throws dao::DaoError when a picture or the rows could not be
// removed (a full disk, say): then nothing was removed.
RowsRemoval RemoveDocumentRows(const QList<RowPicture>& rows, const QList<qint32>& folders = {},
                               const std::function<bool(qint32 folder)>& inside = {});

// Whether a Folders row names folder id as its Parent. Throws dao::DaoError.
bool FolderNamed(qint32 id);

// Called after the rows of a document or page have committed and before
// its pictures' deletes commit; for the crash tests. Empty by default.
void SetRowsCommittedHook(std::function<void()> hook);
void RowsCommitted();

}  // namespace editing
