#include "commandserver/ecf_field_writes.h"

#include <QTreeWidget>

#include "commandserver/ecf_field_rows.h"
#include "commandserver/ecf_filing_window.h"
#include "folders/item_keys.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace ECF {

namespace {

// The first n characters, never half of a surrogate pair.
QString leftCharacters(const QString& text, int n) {
  qsizetype units = 0;
  for (int chars = 0; chars < n && units < text.size(); ++chars)
    units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
  return text.left(units);
}

}  // namespace

EcfResult SetField(FieldColumn column, std::int32_t id, QString& text, std::optional<int> maxLength) {
  if (g_sOpenDatabase.isEmpty() || !g_dbMain.isOpen()) return ECF_ERR_NODATABASE;
  try {
    if (g_dbMain.isReadOnly()) {
      // A read-only archive refuses the write only for a row that exists:
      // a missing one still answers 14, as the row is looked up first.
      dao::Recordset rs = OpenFieldRow(column, id);
      if (rs.eof()) return ECF_ERR_DOCUMENT;
      if (maxLength) text = leftCharacters(text, *maxLength);
      rs.edit();
      rs.setValue(ColumnName(column), text);
      rs.update();
      return ECF_OK;
    }
    const QString written = maxLength ? leftCharacters(text, *maxLength) : text;
    // One statement, prepared once per archive and kept by its connection,
    // in a transaction of its own: scripts set thousands of fields in a row.
    // The archive's own rules (sizes, empty texts) hold for it as for a
    // recordset's update.
    const long long changed = g_dbMain.execute(
        QStringLiteral("UPDATE Folders SET %1 = ?1 WHERE ID = ?2").arg(ColumnName(column)),
        {written, id});
    if (changed == 0) return ECF_ERR_DOCUMENT;
    text = written;
    return ECF_OK;
  } catch (const dao::DaoError& e) {
    return FieldFailure(e);
  }
}

void ShowNewName(std::int32_t id, const QString& name) {
  folders::MainFolders* f = Filing().folders;
  if (!f) return;
  if (folders::ListRow* item = folders::GetListItem(folders::KeysOf(f->lvFolders), id)) {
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
