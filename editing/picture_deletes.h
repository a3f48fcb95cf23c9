#pragma once
// Pictures deleted ahead of the rows that name them, each sub database's
// deletes held in a transaction of its own until commit(). The rows commit
// in between: a picture that cannot go (a full disk, a sub database that
// refuses the write) keeps its rows, since nothing was taken yet, and a
// kill between the commits leaves at worst a picture no row names, never
// a row without its picture.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

#include "platform/dao/database.h"

namespace database {
class StoreTransaction;
}

namespace editing {

class PictureDeletes {
 public:
  PictureDeletes();
  // Takes back every delete not committed.
  ~PictureDeletes();
  PictureDeletes(const PictureDeletes&) = delete;
  PictureDeletes& operator=(const PictureDeletes&) = delete;

  // Deletes the Pictures rows ids of the sub database at subPath, held
  // uncommitted: the session's sub database when it is that file, else a
  // connection of its own (a document's pages may lie in several). Throws
  // dao::DaoError, with a red log line, when the sub database did not open
  // writable or a delete failed; the caller then removes nothing, and
  // every delete held here is taken back with this object.
  void remove(const QString& subPath, const QList<qint32>& ids);

  // Commits the held deletes, sub database by sub database. A commit that
  // fails (rare: the deletes' journal is written already) is logged in
  // red; its pictures stay, named by no row.
  void commit() noexcept;

 private:
  struct Held;
  std::vector<std::unique_ptr<Held>> held_;
};

}  // namespace editing
