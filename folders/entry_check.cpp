#include "folders/entry_check.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <optional>
#include <QVariant>

#include "database/document_kind.h"
#include "database/id_runs.h"
#include "folders/item_keys.h"
#include "folders/max_page.h"
#include "foundations/custom_date.h"
#include "platform/dao/database.h"

namespace folders {

namespace {

struct RowNow {
  std::int32_t id = 0;
  QVariant name;
  bool isFolder = false;
  QString date;
  QString template1;
};

QString TextOf(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }

// A non-zero IsFolder is a folder (True is -1); Null and no number are not.
bool IsFolderValue(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return false;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok && d != 0;
}

RowNow ReadRow(const dao::Recordset& rs) {
  RowNow r;
  r.id = rs.value(QStringLiteral("ID")).toInt();
  r.name = rs.value(QStringLiteral("Name"));
  r.isFolder = IsFolderValue(rs.value(QStringLiteral("IsFolder")));
  r.date = TextOf(rs.value(QStringLiteral("Date")));
  r.template1 = TextOf(rs.value(QStringLiteral("Template1")));
  return r;
}

const QString kColumns = QStringLiteral("SELECT ID, Name, IsFolder, Date, Template1 FROM Folders ");

// The rows of ids.
QHash<std::int32_t, RowNow> ReadRows(dao::Database& db, const QList<std::int32_t>& ids) {
  QHash<std::int32_t, RowNow> rows;
  archive::ForEachIdRun(db, ids, kColumns + QStringLiteral("WHERE ID IN ("), [&](dao::Recordset& rs) {
    for (; !rs.eof(); rs.moveNext()) {
      const RowNow r = ReadRow(rs);
      rows.insert(r.id, r);
    }
  });
  return rows;
}

// The head a follow-up page's Template1 names ("MC" + digits); 0 for none.
std::int32_t HeadOf(const QString& template1) {
  const std::optional<qint32> head = archive::multipageHeadId(template1);
  return head && *head > 0 ? *head : 0;
}

// The row as a folder's list shows it, its page count given.
FolderListRow ListRowOf(const RowNow& r, std::int32_t pages) {
  const ListKind kind = ListKindOf(r.template1);
  FolderListRow row;
  row.id = r.id;
  row.key = ItemKey(kind.prefix, r.id);
  row.text = TextOf(r.name);
  row.image = kind.image;
  row.pages = kind.multipage ? QString::number(pages) : QStringLiteral(" ");
  row.date = r.date;
  row.displayDate = CustomDate::FormatDisplayDate(r.date);
  row.dateKey = DateKey(r.date);
  return row;
}

// The former page 2 of a deleted multipage head: it heads the other pages
// in the same folder now, under the head's name and date, with one page
// fewer. Only a single such document that no entry shows counts.
std::optional<RowNow> FormerSecondPage(dao::Database& db, std::int64_t folder, const ShownEntry& entry,
                              const std::function<bool(std::int32_t)>& listed) {
  const QString date = entry.dateKey.mid(kDatePrefix.size());
  bool counted = false;
  const int pages = entry.pages.trimmed().toInt(&counted);
  if (folder < 0 || entry.text.isEmpty() || date.isEmpty() || !counted || pages < 2) return std::nullopt;
  const QString where = folder == 0 ? QStringLiteral("Parent IS NULL") : QStringLiteral("Parent = ?3");
  QVariantList values{entry.text, date};
  if (folder != 0) values << qlonglong(folder);
  dao::Recordset rs = db.openForwardOnly(
      kColumns + QStringLiteral("WHERE ") + where +
          QStringLiteral(" AND Template1 LIKE 'MP*' AND Name = ?1 AND Date = ?2"),
      values);
  QList<RowNow> found;
  for (; !rs.eof(); rs.moveNext()) {
    const RowNow r = ReadRow(rs);
    // The layer compares names blind to case; the entry shows this one.
    if (!r.isFolder && TextOf(r.name) == entry.text && !listed(r.id)) found << r;
  }
  if (found.size() != 1 || editing::GetMaxPage(db, found.first().id) != pages - 1) return std::nullopt;
  return found.first();
}

}  // namespace

QString EntryKeyOf(std::int32_t id, bool isFolder, const QString& template1) {
  if (isFolder) return ItemKey(kFolderPrefix, id);
  if (template1.startsWith(QLatin1String("MC"))) return QString();
  return ItemKey(ListKindOf(template1).prefix, id);
}

bool StillShows(const QString& key, std::int32_t tag, const QString& keyNow) {
  if (keyNow.isEmpty()) return false;
  if (key.contains(QChar(0))) return keyNow == ItemKey(kMultipagePrefix, tag);
  return keyNow == key;
}

QList<EntryNow> CheckEntries(dao::Database& db, EntryList list, const QList<ShownEntry>& entries,
                             std::int64_t folder,
                             const std::function<bool(std::int32_t id)>& listedIds) {
  QList<EntryNow> out(entries.size());
  QList<std::int32_t> ids;
  // The ids of the entries given, and of those shown as something else
  // below, count as listed beside what the list says.
  QSet<std::int32_t> taken;
  for (const ShownEntry& e : entries) {
    taken.insert(e.tag);
    if (!IsUpKey(e.key)) ids << e.tag;
  }
  const auto listed = [&](std::int32_t id) {
    return taken.contains(id) || (listedIds && listedIds(id));
  };
  const QHash<std::int32_t, RowNow> rows = ReadRows(db, ids);
  // The page counts of the multipage documents among them.
  QList<std::int32_t> heads;
  for (const RowNow& r : rows)
    if (!r.isFolder && ListKindOf(r.template1).multipage) heads << r.id;
  QHash<std::int32_t, std::int32_t> pages = editing::GetMaxPages(db, heads);

  for (qsizetype i = 0; i < entries.size(); ++i) {
    const ShownEntry& e = entries[i];
    EntryNow& now = out[i];
    if (IsUpKey(e.key)) continue;
    const auto row = rows.constFind(e.tag);
    if (list == EntryList::SearchResults) {
      const bool shows = row != rows.constEnd() &&
                         StillShows(e.key, e.tag, EntryKeyOf(row->id, row->isFolder, row->template1)) &&
                         (!e.key.contains(QChar(0)) || GetPageNumber(e.key) <= pages.value(e.tag, 1));
      if (!shows) now.fate = EntryFate::Gone;
      continue;
    }
    if (row == rows.constEnd()) {
      const std::optional<RowNow> head =
          IsMultipageKey(e.key) ? FormerSecondPage(db, folder, e, listed) : std::nullopt;
      if (!head) {
        now.fate = EntryFate::Gone;
        continue;
      }
      now.fate = EntryFate::Changed;
      const std::int32_t pagesNow = e.pages.trimmed().toInt() - 1;  // as FormerSecondPage found
      now.row = ListRowOf(*head, pagesNow);
      taken.insert(head->id);
      continue;
    }
    if (row->isFolder) {
      now.fate = EntryFate::Gone;
      continue;
    }
    const std::int32_t head = HeadOf(row->template1);
    if (head != 0 || row->template1.startsWith(QLatin1String("MC"))) {
      // A page of another document now: the entry shows that document
      // unless another entry does.
      const QHash<std::int32_t, RowNow> headRow = head && !listed(head)
                                                      ? ReadRows(db, {head})
                                                      : QHash<std::int32_t, RowNow>();
      const auto h = headRow.constFind(head);
      if (h == headRow.constEnd() || h->isFolder || !ListKindOf(h->template1).multipage) {
        now.fate = EntryFate::Gone;
        continue;
      }
      now.fate = EntryFate::Changed;
      now.row = ListRowOf(*h, editing::GetMaxPage(db, head));
      taken.insert(head);
      continue;
    }
    const FolderListRow shownNow = ListRowOf(*row, pages.value(row->id, 1));
    const bool samePages = !IsMultipageKey(shownNow.key) || e.pages.trimmed() == shownNow.pages;
    if (shownNow.key == e.key && samePages) continue;
    now.fate = EntryFate::Changed;
    now.row = shownNow;
  }
  return out;
}

}  // namespace folders
