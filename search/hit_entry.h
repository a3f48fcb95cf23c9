#pragma once
// What a search makes of one hit row: its kind, key, text, image, Tag and
// date cells. Names and paths that need the database are filled in by the
// run (FindPath, GetMultiPageName), so this part needs none.

#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/dao/recordset.h"

namespace search {

// The columns of a hit as read from Folders.
struct HitRow {
  QVariant id, name, date, parent, isFolder, template1, page;
};
// Reads ID, Name, Date, Parent, IsFolder, Template1 and Page of the current
// row (Page may be absent from the query: then Null).
HitRow ReadHitRow(const dao::Recordset& rs);

// ReadHitRow for every row of one recordset, its columns looked up once
// instead of by name on every row. A recordset lacking one of the columns
// is read by ReadHitRow, which fails on each row as it always did.
class HitReader {
 public:
  explicit HitReader(const dao::Recordset& rs);
  HitRow read() const;

 private:
  const dao::Recordset& rs_;
  bool byName_ = false;
  std::array<std::optional<dao::Field>, 6> fields_;  // ID, Name, Date, Parent, IsFolder, Template1
  std::optional<dao::Field> page_;
};

// True for a non-zero IsFolder (True is -1); Null and texts that are no
// number are False.
bool IsFolderRow(const HitRow& row);

struct HitEntry {
  bool listed = true;     // false: the row is counted but gets no entry
  bool folder = false;
  QString key;
  QString text;           // without the head's name for a follow-up page
  int image = 0;
  std::int32_t tag = 0;
  // A follow-up page: the head row whose name leads the text, else 0.
  std::int32_t headId = 0;
  // The head row of a multipage document with a Name: that name, which its
  // follow-up pages' hits lead with.
  std::optional<QString> headName;
  bool hasParent = false;  // Location from FindPath(parent) when set
  std::int32_t parent = 0;
  int parentError = 0;     // a Parent that is no number: 13, Location empty
  QString date;            // the Date column's text
  QString dateKey;
};

// The entry of a row by the kind table (kinds compared exactly, case and
// all). Throws dao::DaoError 13 for an ID or Page that is no number
// and 94 for a follow-up page without Page.
HitEntry MakeHitEntry(const HitRow& row);
// The same with the display texts of the stored dates met so far kept in
// `displayDates` (a run's hits share few dates).
HitEntry MakeHitEntry(const HitRow& row, QHash<QString, QString>& displayDates);

// A follow-up page's head id: "MC" followed by an optional sign and digits
// that fit 32 bits; false for anything else.
bool ParseHeadId(const QString& template1, std::int32_t& headId);

// The status text of a run: 408 + " " + 402 without hits, else 421 with
// the documents and folders parts, or 424 with the folders part alone for a
// folders-only search.
QString SearchSummary(std::int64_t documents, std::int64_t folders, bool foldersOnly);

}  // namespace search
