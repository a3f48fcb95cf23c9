/*
 * Remembers files found locked during a check, so that later steps can skip them. Note logs a file
 * and fills all three containers together; Contains tries the exact spelling before the costlier
 * canonical form, and Message lists the paths in the order noted.
 */
#include "dbmaint/held_files.h"

#include <QDir>
#include <QFileInfo>

#include "dbmaint/tools.h"
#include "foundations/database_in_use.h"
#include "foundations/lanuage.h"
#include "platform/dao/dao_error.h"

namespace dbmaint {

QString HeldFiles::Key(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  // The canonical path is empty for a file that does not exist, so the cleaned path stands in.
  return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

void HeldFiles::Note(const QString& path, const dao::DaoError& e) {
  // A second spelling of a noted file stops here too, and is neither logged nor listed again.
  if (Contains(path)) return;
  names_.insert(path);
  keys_.insert(Key(path));
  paths_ << path;
  Tools::WriteLog("File '" + path + "' is in use by another program and was not checked: " +
                  e.description() + " (" + QString::number(e.number()) + ")");
}

bool HeldFiles::Contains(const QString& path) const {
  // Asked for every step of a check: nothing to look up while no file is held.
  if (keys_.empty()) return false;
  if (names_.count(path)) return true;
  return keys_.count(Key(path)) > 0;
}

QString HeldFiles::Message() const {
  return Lanuage::FormatText(Tools::LoadResString(111), {paths_.join(QStringLiteral("\r\n"))}) +
         QStringLiteral("\r\n\r\n") + User::DatabaseInUseText();
}

}  // namespace dbmaint
