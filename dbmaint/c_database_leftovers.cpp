// Leftovers of interrupted compactions beside the open archive's files.

#include "dbmaint/c_database.h"
#include "dbmaint/leftover_files.h"
#include "dbmaint/tools.h"

namespace dbmaint {

void CDatabase::RemoveLeftovers() {
  if (!Connected(m_AdoCnMain)) return;
  const QString main = MainDatabaseName();
  if (main.isEmpty()) return;
  // Only names inside the archive's folder: the main database's and the
  // canonical name of every listed sub database.
  QStringList paths{main};
  try {
    ado::Recordset rows;
    rows.open(QStringLiteral("SELECT ID FROM DATABASES ORDER BY ID"), m_AdoCnMain, ado::CursorType::Static,
              ado::LockType::ReadOnly);
    for (; !rows.eof(); rows.moveNext()) {
      const std::int32_t id = rows.value(QStringLiteral("ID")).toInt();
      if (id > 0) paths << CanonicalPdbPath(id);
    }
    rows.close();
  } catch (const dao::DaoError& e) {
    Tools::WriteLog("Leftovers: " + e.description() + " (" + QString::number(e.number()) + ")");
  }
  for (const QString& path : paths) {
    for (const QString& removed : LeftoverFiles::RemoveBeside(path)) {
      Tools::WriteLog("Removed the leftover " + removed);
    }
  }
}

}  // namespace dbmaint
