/*
 * Looks up rows of the Folders table through g_dbMain and interprets the marker text in Template1.
 * A whole document takes up to two reads: the row itself, then, if its marker begins with MC, the
 * row of the head it names. Nothing is kept between calls, so each answer reflects the table at
 * that moment.
 */
#include "commandserver/ecf_document_rows.h"

#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace ECF {

namespace {
QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
}  // namespace

std::optional<DocumentRow> ReadDocumentRow(std::int32_t id) {
  // The Null test is needed because Null = 0 is not true in SQL; without it, documents with no
  // IsFolder value would not be found.
  dao::Recordset rs = g_dbMain.openRecordset(
      QStringLiteral("SELECT Name, Parent, Date, Template1, Page FROM Folders "
                     "WHERE ID = ?1 AND (IsFolder = 0 OR IsFolder IS NULL)"),
      {id});
  if (rs.eof()) return std::nullopt;
  DocumentRow row;
  row.id = id;
  row.name = textOf(rs.value(QStringLiteral("Name")));
  row.parent = rs.value(QStringLiteral("Parent")).toInt();
  row.date = textOf(rs.value(QStringLiteral("Date")));
  row.template1 = textOf(rs.value(QStringLiteral("Template1")));
  row.page = rs.value(QStringLiteral("Page")).toInt();
  return row;
}

// "MC123" gives 123; "MC", "MC12x" and "MC-5" give 0.
std::int32_t FollowUpHeadId(const QString& template1) {
  if (!template1.startsWith(QLatin1String("MC"))) return 0;
  bool ok = false;
  const std::int32_t head = template1.mid(2).toInt(&ok);
  return ok && head > 0 ? head : 0;
}

std::optional<DocumentRow> ReadWholeDocumentRow(std::int32_t id) {
  std::optional<DocumentRow> row = ReadDocumentRow(id);
  if (!row || !row->template1.startsWith(QLatin1String("MC"))) return row;
  User::WriteLog(QStringLiteral("ECF: Using multipage parent instead!"), true, LOG_NOTICE);
  const std::int32_t head = FollowUpHeadId(row->template1);
  // A marker without a usable id ends as nullopt, not as the page's own row.
  row = head > 0 ? ReadDocumentRow(head) : std::nullopt;
  // A page whose head is a page again: a damaged document.
  if (row && row->template1.startsWith(QLatin1String("MC"))) return std::nullopt;
  return row;
}

// type is 0 for a missing row and for an unknown marker alike; only the result tells them apart.
EcfResult GetItemType(std::int32_t id, std::int16_t& type) {
  type = 0;
  dao::Recordset rs = g_dbMain.openRecordset(
      QStringLiteral("SELECT IsFolder, Template1 FROM Folders WHERE ID = ?1"), {id});
  if (rs.eof()) return ECF_ERR_DOCUMENT;
  const QString t = textOf(rs.value(QStringLiteral("Template1")));
  // Tested first, so a folder is 1 whatever its Template1 holds.
  if (rs.value(QStringLiteral("IsFolder")).toInt() != 0) type = 1;
  else if (t.isEmpty()) type = 2;
  else if (t == QLatin1String("FFSTR_PDF")) type = 3;
  else if (t == QLatin1String("FFSTR_RTF")) type = 4;
  else if (t == QLatin1String("FFSTR_DOC")) type = 5;
  else if (t == QLatin1String("FFSTR_HTM")) type = 6;
  else if (t == QLatin1String("FFSTR_TXT")) type = 7;
  else if (t.startsWith(QLatin1String("MP")) || t.startsWith(QLatin1String("MC"))) type = 8;
  return ECF_OK;
}

}  // namespace ECF
