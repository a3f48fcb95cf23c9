#include "folders/folder_rows.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "folders/item_keys.h"
#include "folders/max_page.h"
#include "foundations/custom_date.h"
#include "foundations/log_writer.h"
#include "platform/dao/database.h"

namespace folders {

namespace {

bool IsNumericText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  QLocale::c().toDouble(t, &ok);
  return ok;
}


struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

bool Is(const QString& t, const char* name) { return t == QLatin1String(name); }
bool Is(QByteArrayView t, const char* name) { return t == QByteArrayView(name); }
bool Begins(const QString& t, const char* head) { return t.startsWith(QLatin1String(head)); }
bool Begins(QByteArrayView t, const char* head) { return t.startsWith(QByteArrayView(head)); }

// Template1 against the names it may hold, as text or as its stored bytes.
template <typename Text>
ListKind KindOf(const Text& t) {
  if (Begins(t, "MP")) return {kMultipagePrefix, 9, true};
  if (Is(t, "FFSTR_PDF")) return {kPdfPrefix, 4, false};
  if (Is(t, "FFSTR_DOC")) return {kDocPrefix, 5, false};
  if (Is(t, "FFSTR_TXT")) return {kTxtPrefix, 6, false};
  if (Is(t, "FFSTR_RTF")) return {kRtfPrefix, 5, false};
  if (Is(t, "FFSTR_HTM")) return {kHtmPrefix, 7, false};
  if (!t.isEmpty()) return {kOtherFilePrefix, 8, false};
  return {kPicturePrefix, 2, false};
}

// The row's key, prefix + id as ItemKey makes it, written over the last
// row's key: no new text per row while nobody else holds it.
void SetItemKey(QString& key, const QString& prefix, std::int32_t id) {
  char16_t digits[12];
  int at = 12;
  std::uint32_t n = id < 0 ? 0u - std::uint32_t(id) : std::uint32_t(id);
  do {
    digits[--at] = char16_t(u'0' + n % 10);
    n /= 10;
  } while (n);
  if (id < 0) digits[--at] = u'-';
  key.resize(0);
  key.append(prefix);
  key.append(QStringView(digits + at, 12 - at));
}

// The stored UTF-8 text decoded over the last row's text.
void DecodeInto(QString& text, QByteArrayView utf8) {
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  text.resize(utf8.size());
  QChar* end = decoder.appendToBuffer(text.data(), utf8);
  text.truncate(end - text.constData());
}

}  // namespace

ListKind ListKindOf(const QString& template1) { return KindOf(template1); }

ListKind ListKindOf(QByteArrayView template1) { return KindOf(template1); }

QString FolderLoadErrorLine(const QString& description, int number, const QString& currentKey) {
  const QString head = description + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
  if (number == 35603) return head + QStringLiteral(": Invalid key: [") + currentKey + QLatin1Char(']');
  return head + QStringLiteral(" [Current key = ") + currentKey + QLatin1Char(']');
}

QString FolderQuery(bool topLevel) {
  return QStringLiteral(
             "SELECT ID, Name, IsFolder, Date, Parent, Template1 FROM Folders WHERE %1 AND "
             "(IsFolder = 0 OR IsFolder IS NULL) AND "
             "(length(Template1) = 0 OR Template1 IS NULL OR NOT Template1 LIKE 'MC*') "
             "ORDER BY IsFolder, Name, Date, ID")
      .arg(topLevel ? QStringLiteral("Parent IS NULL") : QStringLiteral("Parent = ?1"));
}

namespace {

// The listing with the child folders' rows among it, whose dates are only
// checked for a repair: one pass over the folder serves both.
QString FolderAndChildFoldersQuery(bool topLevel) {
  return QStringLiteral(
             "SELECT ID, Name, IsFolder, Date, Parent, Template1 FROM Folders WHERE %1 AND "
             "(length(Template1) = 0 OR Template1 IS NULL OR NOT Template1 LIKE 'MC*') "
             "ORDER BY IsFolder, Name, Date, ID")
      .arg(topLevel ? QStringLiteral("Parent IS NULL") : QStringLiteral("Parent = ?1"));
}

// The page count (the highest Page, 1 for none) of the multipage heads
// listed in a folder. Follow-up pages are filed with their head, so the
// folder's own rows answer for every head whose pages are found there, in
// one grouped read over the folder; a head with none there is looked up in
// the whole table, as a lone head is.
QHash<std::int32_t, std::int32_t> FolderHeadPages(dao::Database& db, bool top, std::int64_t id,
                                                  const QList<std::int32_t>& heads) {
  QSet<std::int32_t> wanted(heads.begin(), heads.end());
  QHash<std::int32_t, std::int32_t> pages;
  pages.reserve(heads.size());
  try {
    const QString sql = QStringLiteral(
                            "SELECT Template1, MAX(Page) FROM Folders WHERE %1 AND "
                            "Template1 LIKE 'MC*' GROUP BY Template1")
                            .arg(top ? QStringLiteral("Parent IS NULL")
                                     : QStringLiteral("Parent = ?1"));
    dao::RowReader r = top ? db.readRows(sql) : db.readRows(sql, {qlonglong(id)});
    while (r.next()) {
      // Only a template the whole-table look-up would match: "MC" and the
      // head's number as written.
      const QByteArrayView t = r.utf8(0);
      bool ok = false;
      const int head = t.size() > 2 ? t.sliced(2).toInt(&ok) : 0;
      if (!ok || QByteArray::number(head) != t.sliced(2)) continue;
      if (!wanted.contains(head)) continue;
      std::int32_t count = 1;
      if (!r.isNull(1)) {
        const QByteArrayView v = r.utf8(1);
        bool number = false;
        count = v.toInt(&number);
        if (!number) {
          const double d = v.toDouble(&number);
          count = number && d >= std::numeric_limits<std::int32_t>::min() &&
                          d <= std::numeric_limits<std::int32_t>::max()
                      ? std::int32_t(d)
                      : 1;
        }
      }
      pages.insert(head, count);
    }
  } catch (const dao::DaoError&) {
    // Left to the whole-table look-up below.
  }
  QList<std::int32_t> elsewhere;
  for (std::int32_t h : heads)
    if (!pages.contains(h)) elsewhere.append(h);
  if (!elsewhere.isEmpty()) {
    const QHash<std::int32_t, std::int32_t> found = editing::GetMaxPages(db, elsewhere);
    for (auto it = found.begin(); it != found.end(); ++it) pages.insert(it.key(), it.value());
  }
  return pages;
}

}  // namespace

int ReadFolderRows(dao::Database& db, std::int64_t id, const QDate& today,
                   const std::function<void(const FolderListRow&)>& add,
                   const std::function<void(const FolderRowFix&)>& fix) {
  const bool top = id <= 0;
  // One pass over the rows; the dates to repair are written once the read
  // has let the file go.
  const bool writable = !db.isReadOnly();
  auto badDate = [writable](const QString& date) {
    return writable && (date.trimmed().isEmpty() || !IsNumericText(date));
  };
  QList<std::int32_t> heads;
  QList<qsizetype> headRows;
  QList<std::int32_t> badDates;
  QList<qsizetype> badRows;  // the listed row of each bad date, -1 for a folder
  // Read straight from the statement. A folder's documents share few
  // dates: each date's texts are made once and shared by its rows.
  struct Dated {
    QString date, displayDate, dateKey;
    bool bad = false;  // to be repaired
  };
  std::unordered_map<std::string, Dated, TextHash, std::equal_to<>> dates;
  auto datedAs = [&dates, &badDate](std::string_view bytes, const QString& date) -> const Dated& {
    auto it = dates.find(bytes);
    if (it == dates.end())
      it = dates.emplace(std::string(bytes),
                         Dated{date, CustomDate::FormatDisplayDate(date), DateKey(date), badDate(date)})
               .first;
    return it->second;
  };
  {
    // Child folders are not listed; only their dates may need a repair.
    const QString sql = writable ? FolderAndChildFoldersQuery(top) : FolderQuery(top);
    dao::RowReader rs = top ? db.readRows(sql) : db.readRows(sql, {qlonglong(id)});
    const int idField = 0, nameField = 1, folderField = 2, dateField = 3, templateField = 5;
    const QString single = QStringLiteral(" ");
    FolderListRow row;
    qsizetype listed = 0;
    while (rs.next()) {
      if (rs.boolean(folderField)) {
        if (badDate(rs.text(dateField))) {
          badDates.append(std::int32_t(rs.integer(idField)));
          badRows.append(-1);
        }
        continue;
      }
      const QByteArrayView stored = rs.utf8(dateField);
      const std::string_view dateBytes(stored.data(), std::size_t(stored.size()));
      auto known = dates.find(dateBytes);
      const Dated& dated =
          known != dates.end() ? known->second : datedAs(dateBytes, rs.text(dateField));
      row.id = std::int32_t(rs.integer(idField));
      if (dated.bad) {
        badDates.append(row.id);
        badRows.append(listed);
      }
      const ListKind kind = ListKindOf(rs.utf8(templateField));
      SetItemKey(row.key, kind.prefix, row.id);
      if (rs.isNull(nameField))
        row.text = QString();
      else
        DecodeInto(row.text, rs.utf8(nameField));
      row.image = kind.image;
      row.pages = single;
      if (kind.multipage) {
        heads.append(row.id);
        headRows.append(listed);
      }
      row.date = dated.date;
      row.displayDate = dated.displayDate;
      row.dateKey = dated.dateKey;
      add(row);
      ++listed;
    }
  }
  int repaired = 0;
  const QString now = CustomDate::DateToYMD(today);
  for (qsizetype i = 0; i < badDates.size(); ++i) {
    User::WriteLog(QStringLiteral("Possible bad entry: null date field; set to current"), true,
                   LOG_ERROR);
    try {
      if (db.execute(QStringLiteral("UPDATE Folders SET Date = ?1 WHERE ID = ?2"),
                     {now, badDates[i]}) != 1)
        continue;
      ++repaired;
      if (badRows[i] < 0) continue;
      const QByteArray bytes = now.toUtf8();
      const Dated& dated = datedAs(std::string_view(bytes.constData(), std::size_t(bytes.size())), now);
      FolderRowFix f;
      f.at = badRows[i];
      f.redated = true;
      f.date = dated.date;
      f.displayDate = dated.displayDate;
      f.dateKey = dated.dateKey;
      fix(f);
    } catch (const dao::DaoError&) {
    }
  }
  if (!heads.isEmpty()) {
    const QHash<std::int32_t, std::int32_t> pages = FolderHeadPages(db, top, id, heads);
    for (qsizetype i = 0; i < heads.size(); ++i) {
      FolderRowFix f;
      f.at = headRows[i];
      f.pages = QString::number(pages.value(heads[i], 1));
      fix(f);
    }
  }
  return repaired;
}

FolderListing LoadFolderRows(dao::Database& db, std::int64_t id, const QDate& today) {
  FolderListing out;
  out.repaired = ReadFolderRows(
      db, id, today, [&out](const FolderListRow& row) { out.rows.append(row); },
      [&out](const FolderRowFix& f) {
        FolderListRow& row = out.rows[f.at];
        if (!f.pages.isNull()) row.pages = f.pages;
        if (f.redated) {
          row.date = f.date;
          row.displayDate = f.displayDate;
          row.dateKey = f.dateKey;
        }
      });
  return out;
}

}  // namespace folders
