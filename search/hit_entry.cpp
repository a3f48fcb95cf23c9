/*
 * Turns rows of a search's recordset into the entries it lists, and words the closing summary.
 * ReadHitRow or HitReader copies the columns into a HitRow as untyped values; MakeHitEntry then
 * converts them and picks the folder, follow-up page or other document branch. HitReader refers to
 * the caller's recordset, which must outlive it and is moved from row to row by the caller.
 * SearchSummary works from counts alone.
 */
#include "search/hit_entry.h"

#include "folders/folder_rows.h"
#include "folders/item_keys.h"
#include "foundations/custom_date.h"
#include "foundations/lanuage.h"
#include "platform/dao/database.h"

namespace search {

namespace {

dao::DaoError typeMismatch() { return dao::DaoError(13, QStringLiteral("Type mismatch")); }

// Converts through 64 bits so that a number such as 2147483648 is seen to be out of range and
// gives error 13 instead of being cut to 32 bits.
std::int32_t toLong(const QVariant& v) {
  if (v.isNull() || !v.isValid()) throw dao::DaoError(94, QStringLiteral("Invalid use of Null"));
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  if (!ok || n < INT32_MIN || n > INT32_MAX) throw typeMismatch();
  return std::int32_t(n);
}

QString textOf(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }

QVariant valueOrNull(const dao::Recordset& rs, const QString& name) {
  try {
    return rs.value(name);
  } catch (const dao::DaoError&) {
    return QVariant();
  }
}

}  // namespace

HitRow ReadHitRow(const dao::Recordset& rs) {
  HitRow row;
  row.id = rs.value(QStringLiteral("ID"));
  row.name = rs.value(QStringLiteral("Name"));
  row.date = rs.value(QStringLiteral("Date"));
  row.parent = rs.value(QStringLiteral("Parent"));
  row.isFolder = rs.value(QStringLiteral("IsFolder"));
  row.template1 = rs.value(QStringLiteral("Template1"));
  row.page = valueOrNull(rs, QStringLiteral("Page"));
  return row;
}

// A missing required column doesn't throw here. It sets byName_, so the failure comes from
// ReadHitRow at each read(), where a caller handling bad rows meets it. Only Page may be absent
// without that switch.
HitReader::HitReader(const dao::Recordset& rs) : rs_(rs) {
  static const char* const kNames[] = {"ID", "Name", "Date", "Parent", "IsFolder", "Template1"};
  try {
    for (std::size_t i = 0; i < fields_.size(); ++i)
      fields_[i] = rs.field(QString::fromLatin1(kNames[i]));
  } catch (const dao::DaoError&) {
    byName_ = true;
    return;
  }
  try {
    page_ = rs.field(QStringLiteral("Page"));
  } catch (const dao::DaoError&) {
  }
}

HitRow HitReader::read() const {
  if (byName_) return ReadHitRow(rs_);
  HitRow row;
  row.id = fields_[0]->value();
  row.name = fields_[1]->value();
  row.date = fields_[2]->value();
  row.parent = fields_[3]->value();
  row.isFolder = fields_[4]->value();
  row.template1 = fields_[5]->value();
  if (page_) {
    // Same outcome as valueOrNull: a Page that can't be read stays Null and the row is still
    // returned.
    try {
      row.page = page_->value();
    } catch (const dao::DaoError&) {
    }
  }
  return row;
}

bool IsFolderRow(const HitRow& row) {
  if (row.isFolder.isNull() || !row.isFolder.isValid()) return false;
  bool ok = false;
  const double v = row.isFolder.toDouble(&ok);
  return ok && v != 0;
}

// headId is written only on success, so the caller's value survives a false result.
bool ParseHeadId(const QString& template1, std::int32_t& headId) {
  if (!template1.startsWith(QLatin1String("MC"))) return false;
  const QString digits = template1.mid(2);
  int i = 0;
  if (i < digits.size() && (digits[i] == QLatin1Char('+') || digits[i] == QLatin1Char('-'))) ++i;
  if (i == digits.size()) return false;
  // Checked by hand because toInt skips leading white space: "MC 57" would otherwise pass as head
  // 57.
  for (int j = i; j < digits.size(); ++j)
    if (digits[j] < QLatin1Char('0') || digits[j] > QLatin1Char('9')) return false;
  bool ok = false;
  const int value = digits.toInt(&ok);  // false beyond 32 bits
  if (!ok) return false;
  headId = value;
  return true;
}

HitEntry MakeHitEntry(const HitRow& row) {
  QHash<QString, QString> once;
  return MakeHitEntry(row, once);
}

HitEntry MakeHitEntry(const HitRow& row, QHash<QString, QString>& displayDates) {
  HitEntry e;
  const std::int32_t id = toLong(row.id);
  e.tag = id;
  if (!row.parent.isNull() && row.parent.isValid()) {
    e.hasParent = true;
    // A bad Parent costs only the location: its error number is kept in the entry and parent stays
    // 0, whereas a bad ID above throws.
    try {
      e.parent = toLong(row.parent);
    } catch (const dao::DaoError& x) {
      e.parentError = x.number();
    }
  }
  // Comes before any look at Template1, so a folder is listed as a folder whatever that column
  // holds.
  if (IsFolderRow(row)) {
    e.folder = true;
    e.key = folders::ItemKey(folders::kFolderPrefix, id);
    e.text = textOf(row.name);
    e.image = 1;
    e.date = QStringLiteral(" ");
    e.dateKey = folders::kDatePrefix;
    return e;
  }
  const QString dateText = textOf(row.date);
  // Each distinct stored date is formatted once per map. An empty date skips this and leaves the
  // cell empty, though dateKey is still set below.
  if (!dateText.isEmpty()) {
    auto known = displayDates.constFind(dateText);
    if (known == displayDates.constEnd())
      known = displayDates.insert(dateText, CustomDate::FormatDisplayDate(dateText));
    e.date = *known;
  }
  e.dateKey = folders::DateKey(dateText);
  const QString t = textOf(row.template1);
  if (t.startsWith(QLatin1String("MC"))) {
    std::int32_t head = 0;
    if (!ParseHeadId(t, head)) {
      e.listed = false;
      return e;
    }
    // Page is needed only in this branch, so a Null or non-numeric Page throws for follow-up pages
    // and goes unnoticed for other rows.
    const std::int32_t page = toLong(row.page);
    e.headId = head;
    // The Tag changes from the page's own row to its head: row 58 with "MC57" and Page 3 gets tag
    // 57 and text " - 03". Two digits are a minimum, so page 100 gives " - 100".
    e.tag = head;
    e.key = folders::PageHitKey(head, page);
    e.text = QStringLiteral(" - %1").arg(page, 2, 10, QLatin1Char('0'));
    e.image = 9;
    return e;
  }
  const folders::ListKind kind = folders::ListKindOf(t);
  e.key = folders::ItemKey(kind.prefix, id);
  e.text = textOf(row.name);
  e.image = kind.image;
  if (kind.multipage) {
    // Taken before the suffix is added; otherwise follow-up pages would lead with "Invoice - 01"
    // instead of "Invoice". A Null name leaves headName unset.
    if (!row.name.isNull() && row.name.isValid()) e.headName = e.text;
    e.text += QStringLiteral(" - 01");
  }
  return e;
}

QString SearchSummary(std::int64_t documents, std::int64_t folders, bool foldersOnly) {
  if (documents + folders == 0)
    return Lanuage::GetText(408, QStringLiteral("Search results:")) + QLatin1Char(' ') +
           Lanuage::GetText(402, QStringLiteral("No documents were found"));
  // Only exactly 1 takes the singular, so a zero next to a non-zero count reads "0 folders".
  const QString docs =
      QString::number(documents) + QLatin1Char(' ') +
      (documents == 1 ? Lanuage::GetText(422, QStringLiteral("document"))
                      : Lanuage::GetText(423, QStringLiteral("documents")));
  const QString dirs =
      QString::number(folders) + QLatin1Char(' ') +
      (folders == 1 ? Lanuage::GetText(425, QStringLiteral("folder"))
                    : Lanuage::GetText(426, QStringLiteral("folders")));
  if (foldersOnly)
    return Lanuage::FormatText(
        Lanuage::GetText(424, QStringLiteral("Search results: ( %s found )")), {dirs});
  return Lanuage::FormatText(
      Lanuage::GetText(421, QStringLiteral("Search results: ( %s and %s found )")), {docs, dirs});
}

}  // namespace search
