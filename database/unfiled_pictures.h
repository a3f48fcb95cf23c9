#pragma once
// Pictures a store committed for rows it then did not write: an import or
// a scan refused (the destination folder gone, a multipage file with a page
// that cannot be taken) or failed (a write that met another program's lock
// past the wait) after some of its pictures were in their sub databases.
// They are removed right away, so that a document that was not filed
// leaves nothing behind; only a program stopped midway still leaves such
// pictures, which the compaction removes.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace database {

// One picture committed under a freshly reserved number, and the sub
// database file it went into.
struct UnfiledPicture {
  qint32 id = 0;
  QString subPath;
};

// Removes the pictures, in one short write per sub database. Only for
// pictures under numbers the caller reserved itself (ReserveFolderId: no
// one else ever writes a row or a picture under them) whose rows were never
// written or whose one write of them was taken back (WritePictureRows):
// then no row names them, and the main database is not looked at, so that
// another program holding it (the very reason the rows failed, often) does
// not keep them. Best effort: the removal waits for other programs' locks a
// few seconds at most (the wait of a read), and what cannot go (a sub
// database held longer or that does not open) stays for the compaction,
// with a red log line naming it. True when every picture went (or none was
// given).
bool RemoveUnfiledPictures(const QList<UnfiledPicture>& pictures) noexcept;

}  // namespace database
