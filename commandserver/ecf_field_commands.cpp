#include "commandserver/ecf_field_commands.h"

#include <QTreeWidget>

#include "commandserver/ecf_filing_window.h"
#include "database/state/database_globals.h"
#include "folders/item_keys.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/log_writer.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace ECF {

namespace {

EcfResult failed(const dao::DaoError& e) {
  User::WriteLog(e.description() + QStringLiteral(" (") + QString::number(e.number()) + QLatin1Char(')'),
                 true, LOG_NOTICE);
  return ECF_ERR_UNDEFINED;
}

// The first n characters, never half of a surrogate pair.
QString leftCharacters(const QString& text, int n) {
  qsizetype units = 0;
  for (int chars = 0; chars < n && units < text.size(); ++chars)
    units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
  return text.left(units);
}

dao::Recordset openColumn(FieldColumn column, std::int32_t id) {
  return g_dbMain.openRecordset(
      QStringLiteral("SELECT ID, %1 FROM Folders WHERE ID = ?1").arg(ColumnName(column)), {id});
}

}  // namespace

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
  return FieldColumn(int(FieldColumn::Word1) + n - 1);
}

EcfResult SetField(FieldColumn column, std::int32_t id, QString& text, std::optional<int> maxLength) {
  if (g_sOpenDatabase.isEmpty() || !g_dbMain.isOpen()) return ECF_ERR_NODATABASE;
  try {
    dao::Recordset rs = openColumn(column, id);
    if (rs.eof()) return ECF_ERR_DOCUMENT;
    if (maxLength) text = leftCharacters(text, *maxLength);
    rs.edit();
    rs.setValue(ColumnName(column), text);
    rs.update();
    return ECF_OK;
  } catch (const dao::DaoError& e) {
    return failed(e);
  }
}

EcfResult GetField(FieldColumn column, QString& text, std::int32_t id) {
  if (g_sOpenDatabase.isEmpty() || !g_dbMain.isOpen()) return ECF_ERR_NODATABASE;
  try {
    dao::Recordset rs = openColumn(column, id);
    if (rs.eof()) return ECF_ERR_DOCUMENT;
    const QVariant v = rs.value(ColumnName(column));
    text = v.isNull() ? QString() : v.toString();
    return ECF_OK;
  } catch (const dao::DaoError& e) {
    return failed(e);
  }
}

void ShowNewName(std::int32_t id, const QString& name) {
  folders::MainFolders* f = Filing().folders;
  if (!f) return;
  if (QTreeWidgetItem* item = folders::GetListItem(folders::KeysOf(f->lvFolders), id)) {
    SetListItemText(item, 0, name);
    return;
  }
  if (QTreeWidgetItem* node = folders::GetNode(f->tvFolders, id)) node->setText(0, name);
}

void ShowNewDate(std::int32_t id, const QString& date) {
  folders::MainFolders* f = Filing().folders;
  if (!f) return;
  SetListItemDate(folders::GetListItem(folders::KeysOf(f->lvFolders), id), date);
}

}  // namespace ECF
