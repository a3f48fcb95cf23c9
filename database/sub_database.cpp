#include "database/sub_database.h"

namespace archive {

QString subDatabasePath(const QString& mainDatabasePath, qint32 id) {
  const qsizetype slash = std::max(mainDatabasePath.lastIndexOf(QLatin1Char('/')),
                                   mainDatabasePath.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = mainDatabasePath.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot > slash ? mainDatabasePath.left(dot) : mainDatabasePath;
  return stem + QLatin1Char('_') + QString::number(id) + QStringLiteral(".pdb");
}

}  // namespace archive
