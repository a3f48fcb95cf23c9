#pragma once
// The rows that make up a multipage document: its head and the follow-up
// pages ("MC" + head ID in Template1), in one order for every reader.

#include <QString>
#include <QtGlobal>
#include <vector>

namespace dao {
class Database;
}

namespace archive {

struct DocumentPageRow {
  qint32 id = 0;
  QString page;  // the row's Page as text, empty when Null
};

// The follow-up pages of document `head` by Page, then ID; with
// `withHead`, the head row (when it exists) comes first. Throws
// dao::DaoError.
std::vector<DocumentPageRow> DocumentPages(dao::Database& db, qint32 head, bool withHead);

// The same, as row IDs only.
std::vector<qint32> DocumentPageIds(dao::Database& db, qint32 head, bool withHead);

}  // namespace archive
