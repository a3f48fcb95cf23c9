/*
 * Clears a folder of partial files left by exports that died, noting each cleaned absolute path so
 * that "out" and "./out" count as one folder and are scanned once.
 */
#include "output/export_leftovers.h"

#include <QDir>

#include "foundations/log_writer.h"
#include "platform/imaging/multipage_writer.h"

namespace output {

void PartialFileSweep::Folder(const QString& folder) {
  if (folder.isEmpty()) return;
  const QString key = QDir::cleanPath(QDir(folder).absolutePath());
  if (done_.contains(key)) return;
  done_.insert(key);
  for (const QString& path : imaging::RemoveDeadPartials(key)) {
    User::WriteLog(QStringLiteral("Removed [") + path +
                   QStringLiteral("], a partial file left by an export that did not finish."));
  }
}

}  // namespace output
