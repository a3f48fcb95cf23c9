#include "folders/folder_rows.h"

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
             "(length(Template1) = 0 OR Template1 IS NULL OR NOT Template1 LIKE 'MC*') "
             "ORDER BY IsFolder, Name, Date, ID")
      .arg(topLevel ? QStringLiteral("Parent IS NULL") : QStringLiteral("Parent = ?1"));
}

FolderListing LoadFolderRows(dao::Database& db, std::int64_t id, const QDate& today) {
  const bool top = id <= 0;
  dao::Recordset rs =
      top ? db.openRecordset(FolderQuery(true)) : db.openRecordset(FolderQuery(false), {qlonglong(id)});
  const bool updatable = rs.updatable();
  FolderListing out;
  QList<std::int32_t> heads;
  for (; !rs.eof(); rs.moveNext()) {
    QString date = TextOf(rs.value(QStringLiteral("Date")));
    if (updatable && (date.trimmed().isEmpty() || !IsNumericText(date))) {
      try {
        User::WriteLog(QStringLiteral("Possible bad entry: null date field; set to current"), true,
                       LOG_ERROR);
        const QString now = CustomDate::DateToYMD(today);
        rs.edit();
        rs.setValue(QStringLiteral("Date"), now);
        rs.update();
        date = now;
        ++out.repaired;
      } catch (const dao::DaoError&) {
        try {
          rs.cancelUpdate();
        } catch (const dao::DaoError&) {
        }
      }
    }
    if (rs.value(QStringLiteral("IsFolder")).toBool()) continue;
    FolderListRow row;
    row.id = rs.value(QStringLiteral("ID")).toInt();
    const ListKind kind = ListKindOf(TextOf(rs.value(QStringLiteral("Template1"))));
    row.key = ItemKey(kind.prefix, row.id);
    row.text = TextOf(rs.value(QStringLiteral("Name")));
    row.image = kind.image;
    row.pages = QStringLiteral(" ");
    if (kind.multipage) heads.append(row.id);
    row.date = date;
    row.displayDate = CustomDate::FormatDisplayDate(date);
    row.dateKey = DateKey(date);
    out.rows.append(row);
  }
  if (!heads.isEmpty()) {
    const QHash<std::int32_t, std::int32_t> pages = editing::GetMaxPages(db, heads);
    for (FolderListRow& row : out.rows)
      if (IsMultipageKey(row.key)) row.pages = QString::number(pages.value(row.id, 1));
  }
  return out;
}

}  // namespace folders
