#pragma once
// The stored path of a sub database, brought in line with the file the
// program opened: an archive copied or moved to another folder names its
// sub databases in the old one until then.

#include <QString>

namespace archive {

enum class StoredLocation {
  Same,       // the row already names the file opened
  Rewritten,  // the row named another path and now names the file opened
  Left,       // not rewritten now: a reader or a read-only archive, another
              // program holding the main database, or a failed write
  KeptApart,  // the file opened is not the row's derived path: the row
              // keeps its own file beside the main database
  NoRow,      // Databases has no row id
};

// Called once Databases row id's file `opened` has been opened as the sub
// database of a document: when `opened` is the row's derived path and the
// row stores another, the derived path is stored, with the log line
// "Updating location: <old> -> <new>". In passing: while another program
// holds the main database it is left for a later open, never waited for
// (the pictures are read from the right file either way). Never on a
// read-only archive; the reader never calls it (its callers in code built
// for both programs ask ReaderEdition first). Errors are passed over.
// User-interface thread; not inside a transaction of the caller's on the
// main database.
StoredLocation StoreLocationInPassing(qint32 id, const QString& opened);

// A path StoreLocationInPassing had to leave (another program held the main
// database, or its write failed) is stored by the next use of that file
// while it is still the open sub database: a caller that finds the
// document's sub database open already calls this instead of opening it.
// Nothing to do, and nothing read, when no path was left. Same thread and
// conditions as StoreLocationInPassing.
void StoreLeftLocation();

}  // namespace archive
