#include "capture/dialog_parts.h"

#include "database/state/database_globals.h"
#include "foundations/log_writer.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/recordset.h"

namespace capture {

int FillWordBoxes(const std::vector<QComboBox*>& boxes) {
  if (g_sOpenDatabase.isEmpty() || !g_dbMain.isOpen()) return 0;
  for (QComboBox* box : boxes) box->clear();
  try {
    dao::Recordset rs =
        g_dbMain.openRecordset(QStringLiteral("SELECT WORD FROM WORDS ORDER BY WORD ASC"));
    for (; !rs.eof(); rs.moveNext()) {
      const QString word = rs.value(QStringLiteral("WORD")).toString();
      for (QComboBox* box : boxes) box->addItem(word);
    }
  } catch (const dao::DaoError& e) {
    User::WriteLog(
        QStringLiteral("Error updating predefined key words: ") + QString::number(e.number()), true,
        LOG_ERROR);
    return e.number() ? e.number() : 5;
  }
  return 0;
}

}  // namespace capture
