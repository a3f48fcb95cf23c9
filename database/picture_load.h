#pragma once
// Reading a page image from the sub database that holds it.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace imaging {
class ImageHolder;
}

namespace DAOImpl {

// Opens the sub database of document id by its DatabaseID (the file
// archive::subDatabaseFileOf picks) unless it is the open one. True when
// the document's row exists and a sub database is open afterwards. Silent:
// no box, no attribute change; a file it opens at the row's derived path
// has that path stored in passing (stored_location.h), which alone is
// logged. A sub database another program holds is not opened (the open one
// stays); LastPictureLoadFailure tells it.
bool DBOpenPicbaseForId(qint32 id);

// Loads the Picture of Pictures row id into `control`, looking in the open
// sub database first and then in the document's own. True only when this
// call loaded an image; a missing row or an empty field gives False, also
// when the control still holds an earlier image. Bytes the control cannot
// read are left in "raw.cmp" in the process's private temporary folder; the
// reason is logged in red with its number and kept for LastPictureLoadFailure.
// A sub database another program holds is waited for once (the read's
// bound, or what the thread's dao::LockWaitBudget leaves), not once per
// lookup.
bool DBLoadPicture(qint32 id, imaging::ImageHolder& control);

// The bytes of the Picture of Pictures row id, found as DBLoadPicture finds
// them (the open sub database, then the document's own), not decoded.
// False for a missing row or an empty field; silent. A failure of the
// database is kept for LastPictureLoadFailure.
bool DBReadPicture(qint32 id, QByteArray& bytes);

// Whether the Pictures row of document id cannot be read now because
// another program holds its sub database (past the wait): its row is looked
// up, its bytes are not read. A held file is logged in red with the layer's
// number, as DBLoadPicture logs it; the failure is kept for
// LastPictureLoadFailure. False when it can be read, and for any other
// failure (silent: the reads report those).
bool DBPictureHeld(qint32 id);

// Why the last DBLoadPicture, DBReadPicture or DBPictureHeld failed with an
// error: the layer's or the control's number and its description; number 0
// when the last call raised none (it loaded, or found no row or an empty
// field).
struct PictureLoadFailure {
  int number = 0;
  QString description;
  // Another program holds the picture's file (3218, or 3051 held
  // exclusively): trying again once it lets go may succeed.
  bool held = false;
};
const PictureLoadFailure& LastPictureLoadFailure();

}  // namespace DAOImpl
