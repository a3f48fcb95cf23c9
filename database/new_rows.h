#pragma once
// New documents' Folders rows, written after their pictures. A store takes
// each row's number first, in a short write of its own that leaves no row
// behind, then stores the picture in the sub database under that number,
// and only then writes the rows, all of one document in one short write of
// the main database. The main database is thus held only for writes of a
// few rows, never while a picture is decoded, encoded or stored; a kill at
// any moment leaves at worst a picture no row names.

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <utility>

#include "database/unfiled_pictures.h"

namespace dao {
class Database;
}

namespace database {

// The next Folders number, taken for good in a write of its own on the main
// database (g_dbMain): no row is made, and the number is never handed out
// again, whether a row is written under it later or not. Throws
// dao::DaoError.
qint32 ReserveFolderId();

// `count` Folders numbers (at least one), taken as ReserveFolderId takes
// one, in a single write: the pages of a multipage file ask for their
// numbers once rather than once a page. Ascending. Throws dao::DaoError.
QList<qint32> ReserveFolderIds(int count);

// One new row: its reserved number and its values, column by column, set as
// a recordset sets them.
struct NewRow {
  qint32 id = 0;
  QList<std::pair<QString, QVariant>> values;
  void set(const QString& column, const QVariant& value) { values.append({column, value}); }
};

// Writes rows into Folders of g_dbMain in one transaction, each under its
// number, after making sure inside that transaction that folder `parent`
// still stands; `more` runs inside it after each row is written. The rows'
// pictures are committed already, under the rows' own reserved numbers.
// Nothing is written when anything fails: dao::DaoError (3021 with
// archive::DestinationGoneText() when the folder is gone), and the pictures
// are removed again (RemoveUnfiledPictures), also while another program
// holds the main database.
void WritePictureRows(qint32 parent, const QList<NewRow>& rows,
                      const QList<UnfiledPicture>& pictures,
                      const std::function<void(const NewRow&)>& more = {});

}  // namespace database
