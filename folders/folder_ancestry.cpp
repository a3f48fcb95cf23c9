/*
 * Climbs from a folder to the top with one query per level, collecting ids and, on request, the
 * location text. Every way out of the loop before the top clears complete, which decides the form
 * of the text at the end.
 */
#include "folders/folder_ancestry.h"

#include <QSet>

#include "foundations/log_writer.h"
#include "platform/dao/database.h"

namespace folders {

FolderAncestry GetFolderAncestry(dao::Database& db, std::int32_t f, bool withText) {
  FolderAncestry out;
  out.ids.append(f);
  QSet<std::int32_t> seen{f};
  QString text;
  while (f > 0) {
    QVariant name;
    QVariant parent;
    try {
      dao::Recordset rs = db.openRecordset(
          QStringLiteral("SELECT Name, Parent FROM Folders WHERE ID = ?1"), {f});
      if (rs.eof()) {
        out.complete = false;
        break;
      }
      name = rs.value(QStringLiteral("Name"));
      parent = rs.value(QStringLiteral("Parent"));
    } catch (const dao::DaoError&) {
      out.complete = false;
      break;
    }
    // Each name goes in front of those gathered before it: for C in B in A the text grows "C\",
    // "B\C\", "A\B\C\", and the chop at the top drops the last "\".
    if (withText) text.prepend(name.toString() + QLatin1Char('\\'));
    if (parent.isNull() || !parent.isValid()) {
      if (withText) text.chop(1);
      break;
    }
    const std::int32_t p = parent.toInt();
    if (seen.contains(p)) {
      User::WriteLog(QStringLiteral("Folder [%1] has a parent chain that loops at [%2]").arg(f).arg(p),
                     true, LOG_ERROR);
      out.complete = false;
      break;
    }
    seen.insert(p);
    out.ids.append(p);
    f = p;
  }
  if (withText) out.location = out.complete ? QLatin1Char('\\') + text : text;
  return out;
}

}  // namespace folders
