/*
 * Loads the archive's predefined words once and puts the same list into each given box.
 */
#include "capture/dialog_parts.h"

#include "database/word_list.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"

namespace capture {

int FillWordBoxes(const std::vector<QComboBox*>& boxes) {
  if (g_sOpenDatabase.isEmpty() || !g_dbMain.isOpen()) return 0;
  // Cleared before reading, so a failed read leaves the boxes empty.
  for (QComboBox* box : boxes) box->clear();
  try {
    const QStringList words = archive::ReadWords(g_dbMain);
    for (QComboBox* box : boxes) box->addItems(words);
  } catch (const dao::DaoError& e) {
    User::WriteLog(
        QStringLiteral("Error updating predefined key words: ") + QString::number(e.number()), true,
        LOG_ERROR);
    // Zero means success to callers, so an error without a number becomes 5.
    return e.number() ? e.number() : 5;
  }
  return 0;
}

}  // namespace capture
