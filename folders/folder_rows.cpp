#include "folders/folder_rows.h"

#include <QHash>
#include <QLocale>

#include "editing/max_page.h"
#include "folders/item_keys.h"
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

QString TextOf(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

}  // namespace

ListKind ListKindOf(const QString& t) {
  if (t.startsWith(QLatin1String("MP"))) return {kMultipagePrefix, 9, true};
  if (t == QLatin1String("FFSTR_PDF")) return {kPdfPrefix, 4, false};
  if (t == QLatin1String("FFSTR_DOC")) return {kDocPrefix, 5, false};
  if (t == QLatin1String("FFSTR_TXT")) return {kTxtPrefix, 6, false};
  if (t == QLatin1String("FFSTR_RTF")) return {kRtfPrefix, 5, false};
  if (t == QLatin1String("FFSTR_HTM")) return {kHtmPrefix, 7, false};
  if (!t.isEmpty()) return {kOtherFilePrefix, 8, false};
  return {kPicturePrefix, 2, false};
}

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

// The child folders' dates, only to find those to repair: no order needed.
QString FolderDatesQuery(bool topLevel) {
  return QStringLiteral(
             "SELECT ID, Date FROM Folders WHERE %1 AND IsFolder <> 0 AND "
             "(length(Template1) = 0 OR Template1 IS NULL OR NOT Template1 LIKE 'MC*')")
      .arg(topLevel ? QStringLiteral("Parent IS NULL") : QStringLiteral("Parent = ?1"));
}

}  // namespace

FolderListing LoadFolderRows(dao::Database& db, std::int64_t id, const QDate& today) {
  const bool top = id <= 0;
  // One pass over the rows; the dates to repair are written once the read
  // has let the file go.
  const bool writable = !db.isReadOnly();
  auto badDate = [writable](const QString& date) {
    return writable && (date.trimmed().isEmpty() || !IsNumericText(date));
  };
  FolderListing out;
  QList<std::int32_t> heads;
  QList<std::int32_t> badDates;
  QList<qsizetype> badRows;  // the listed row of each bad date, -1 for a folder
  if (writable) {
    // Child folders are not listed; only their dates may need a repair.
    dao::Recordset f = top ? db.openForwardOnly(FolderDatesQuery(true))
                           : db.openForwardOnly(FolderDatesQuery(false), {qlonglong(id)});
    for (; !f.eof(); f.moveNext()) {
      if (!badDate(TextOf(f.field(1).value()))) continue;
      badDates.append(f.field(0).value().toInt());
      badRows.append(-1);
    }
  }
  dao::Recordset rs = top ? db.openForwardOnly(FolderQuery(true))
                          : db.openForwardOnly(FolderQuery(false), {qlonglong(id)});
  const int idField = 0, nameField = 1, folderField = 2, dateField = 3, templateField = 5;
  for (; !rs.eof(); rs.moveNext()) {
    const std::int32_t rowId = rs.field(idField).value().toInt();
    QString date = TextOf(rs.field(dateField).value());
    if (rs.field(folderField).value().toBool()) continue;
    if (badDate(date)) {
      badDates.append(rowId);
      badRows.append(out.rows.size());
    }
    FolderListRow row;
    row.id = rowId;
    const ListKind kind = ListKindOf(TextOf(rs.field(templateField).value()));
    row.key = ItemKey(kind.prefix, row.id);
    row.text = TextOf(rs.field(nameField).value());
    row.image = kind.image;
    row.pages = QStringLiteral(" ");
    if (kind.multipage) heads.append(row.id);
    row.date = date;
    out.rows.append(std::move(row));
  }
  rs.close();
  const QString now = CustomDate::DateToYMD(today);
  for (qsizetype i = 0; i < badDates.size(); ++i) {
    User::WriteLog(QStringLiteral("Possible bad entry: null date field; set to current"), true,
                   LOG_ERROR);
    try {
      if (db.execute(QStringLiteral("UPDATE Folders SET Date = ?1 WHERE ID = ?2"),
                     {now, badDates[i]}) != 1)
        continue;
      ++out.repaired;
      if (badRows[i] >= 0) out.rows[badRows[i]].date = now;
    } catch (const dao::DaoError&) {
    }
  }
  // A folder's documents share few dates: each is formatted once.
  QHash<QString, std::pair<QString, QString>> shown;
  for (FolderListRow& row : out.rows) {
    auto it = shown.constFind(row.date);
    if (it == shown.constEnd())
      it = shown.insert(row.date, {CustomDate::FormatDisplayDate(row.date), DateKey(row.date)});
    row.displayDate = it->first;
    row.dateKey = it->second;
  }
  if (!heads.isEmpty()) {
    const QHash<std::int32_t, std::int32_t> pages = editing::GetMaxPages(db, heads);
    for (FolderListRow& row : out.rows)
      if (IsMultipageKey(row.key)) row.pages = QString::number(pages.value(row.id, 1));
  }
  return out;
}

}  // namespace folders
