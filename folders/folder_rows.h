#pragma once
// The rows the document list shows for one folder: one per document of the
// folder (folders and follow-up pages get none), in the order IsFolder, Name,
// Date, ID, with key, text, image, page count and date. Unusable dates are
// repaired on the way when the database may be written.

#include <QByteArrayView>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace dao {
class Database;
}

namespace folders {

// The list's kind of a document by its Template1 (empty for Null): prefix and
// image index. "MP" is compared exactly, so "mp..." is a stored file.
struct ListKind {
  QString prefix;
  int image = 0;
  bool multipage = false;
};
ListKind ListKindOf(const QString& template1);
// The same from Template1's stored UTF-8 bytes.
ListKind ListKindOf(QByteArrayView template1);
// The same from Template1's stored UTF-8 bytes.
ListKind ListKindOf(QByteArrayView template1);

struct FolderListRow {
  std::int32_t id = 0;
  QString key;          // prefix + id
  QString text;         // Name, empty for Null
  int image = 0;
  QString pages;        // page count of a multipage document, else " "
  QString date;         // the stored Date after any repair
  QString displayDate;  // CustomDate::FormatDisplayDate(date)
  QString dateKey;      // "DT" + date
};

struct FolderListing {
  QList<FolderListRow> rows;
  int repaired = 0;  // rows whose Date was set to today
};

// The documents of folder id (0 or less: the top level). A row whose Date is
// blank or not a number gets today's date and the red line "Possible bad
// entry: null date field; set to current", before the folder test, when the
// recordset is updatable; a failing repair is passed over in silence.
// Throws dao::DaoError when the folder's query fails.
FolderListing LoadFolderRows(dao::Database& db, std::int64_t id,
                             const QDate& today = QDate::currentDate());

// A change to a row handed out by ReadFolderRows, by its place in the
// listing (0 for the first row handed out).
struct FolderRowFix {
  qsizetype at = 0;
  QString pages;         // the page count of a multipage document; null: unchanged
  bool redated = false;  // the repaired date and its texts below
  QString date;
  QString displayDate;
  QString dateKey;
};

// LoadFolderRows for a list that keeps the rows its own way: each row is
// handed to add as it is read, with pages " " and its stored date; the
// repairs and the page counts of multipage documents follow through fix.
// Returns the number of rows repaired.
int ReadFolderRows(dao::Database& db, std::int64_t id, const QDate& today,
                   const std::function<void(const FolderListRow&)>& add,
                   const std::function<void(const FolderRowFix&)>& fix);

// The red log line of a failed step of a folder load: the description, " (",
// the number and ")", then ": Invalid key: [" + key + "]" for 35603 (a key
// the list refuses) or " [Current key = " + key + "]" for any other number.
QString FolderLoadErrorLine(const QString& description, int number, const QString& currentKey);

// The folder query's text; ?1 is the folder id when it is above 0.
QString FolderQuery(bool topLevel);

}  // namespace folders
