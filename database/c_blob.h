#pragma once
// A stored file's bytes in the Picture field of its Pictures row in the open
// sub database, and back out into a file. Bytes move in pieces of 32768: a
// first piece of L mod 32768 bytes, then L div 32768 full pieces.

#include <QString>
#include <QtGlobal>
#include <vector>

namespace database {

inline constexpr qint64 kBlobPiece = 32768;
// The largest value the database layer stores; a bigger file gives -3163.
inline constexpr qint64 kBlobLimit = 1000000000;

// The sizes of the pieces a value of `length` bytes moves in.
std::vector<qint64> blobPieces(qint64 length);

}  // namespace database

class CBlob {
 public:
  // Stores the file (a normal file only) as row id's Picture, its path as
  // Path. The length when stored, 0 for an empty file (nothing changes),
  // otherwise minus the error number (logged): 53 missing, 75 not a normal
  // file or unreadable, 3021 no row, 3163 above the layer's limit.
  qint64 ReadBLOB(qint32 id, const QString& Source);

  // Writes row id's Picture into a new file at Destination, replacing what
  // is there, or with bNeverOver failing (-58) when the name is taken. The
  // byte count; 0 for an empty field (no file made); -1 for a missing row or
  // a Null field; minus the error number on failure. The query itself may
  // throw dao::DaoError to the caller.
  qint64 WriteBLOB(qint32 id, const QString& Destination, bool bNeverOver = false);
};
