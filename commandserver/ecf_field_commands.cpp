/*
 * Reads one column of a Folders row and maps the column enum to its SQL name. GetField checks that
 * an archive is open, opens the row through OpenFieldRow and turns a database error into a result
 * code through FieldFailure; the field writes share these last two.
 */
#include "commandserver/ecf_field_commands.h"

#include "commandserver/ecf_field_rows.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace ECF {

EcfResult FieldFailure(const dao::DaoError& e) {
  // Thrown from inside the caller's catch block, so it leaves GetField or SetField altogether and
  // reaches the DaoError handler of ExecuteCommand.
  if (e.held()) throw e;
  User::WriteLog(e.description() + QStringLiteral(" (") + QString::number(e.number()) + QLatin1Char(')'),
                 true, LOG_NOTICE);
  return ECF_ERR_UNDEFINED;
}

dao::Recordset OpenFieldRow(FieldColumn column, std::int32_t id) {
  // A column name cannot be a bound parameter, so it is put into the text from the fixed list in
  // ColumnName; the id is bound.
  return g_dbMain.openRecordset(
      QStringLiteral("SELECT ID, %1 FROM Folders WHERE ID = ?1").arg(ColumnName(column)), {id});
}

QString ColumnName(FieldColumn column) {
  switch (column) {
    case FieldColumn::Name: return QStringLiteral("Name");
    case FieldColumn::Word1: return QStringLiteral("Word1");
    case FieldColumn::Word2: return QStringLiteral("Word2");
    case FieldColumn::Word3: return QStringLiteral("Word3");
    case FieldColumn::Word4: return QStringLiteral("Word4");
    case FieldColumn::Word5: return QStringLiteral("Word5");
    case FieldColumn::Postal: return QStringLiteral("Postal");
    case FieldColumn::Notes: return QStringLiteral("Notes");
    case FieldColumn::Date: return QStringLiteral("Date");
    case FieldColumn::Content: return QStringLiteral("Content");
  }
  return QStringLiteral("Name");
}

std::optional<FieldColumn> WordColumn(int n) {
  if (n < 1 || n > 5) return std::nullopt;
  // Relies on Word1 to Word5 standing in a row in the enum: n = 3 gives Word1 + 2, which is Word3.
  return FieldColumn(int(FieldColumn::Word1) + n - 1);
}

EcfResult GetField(FieldColumn column, QString& text, std::int32_t id) {
  if (g_sOpenDatabase.isEmpty() || !g_dbMain.isOpen()) return ECF_ERR_NODATABASE;
  try {
    dao::Recordset rs = OpenFieldRow(column, id);
    if (rs.eof()) return ECF_ERR_DOCUMENT;
    const QVariant v = rs.value(ColumnName(column));
    text = v.isNull() ? QString() : v.toString();
    return ECF_OK;
  } catch (const dao::DaoError& e) {
    return FieldFailure(e);
  }
}

}  // namespace ECF
