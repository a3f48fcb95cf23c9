#include "database/unfiled_pictures.h"

#include <QStringList>
#include <algorithm>
#include <exception>
#include <utility>

#include "database/archive_passwords.h"
#include "database/store_transaction.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"

namespace database {

namespace {

QString idList(const QList<qint32>& ids) {
  QStringList text;
  for (const qint32 id : ids) text << QString::number(id);
  return QStringLiteral("[") + text.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QString reasonOf(const std::exception& e) {
  if (const auto* dao = dynamic_cast<const dao::DaoError*>(&e)) {
    return dao->description() + QStringLiteral(" (") + QString::number(dao->number()) +
           QStringLiteral(")");
  }
  return QString::fromUtf8(e.what());
}

void logLeft(const QString& where, const QList<qint32>& ids, const QString& reason) {
  User::WriteLog(QStringLiteral("The pictures ") + idList(ids) + QStringLiteral(" of a document that was not saved stay in ") +
                     where + QStringLiteral(" until the database is compacted: ") + reason,
                 true, LOG_ERROR);
}

// The sub database at path, open for writing: the session's when it is
// that file (a second connection would wait for the session's own reads).
dao::Database writable(const QString& path) {
  if (path == g_sOpenSubDatabase && g_dbSub.isOpen() && !g_dbSub.isReadOnly()) return g_dbSub;
  return dao::Database::open(path, false, false,
                             archive::connectString(archive::PasswordRole::Version5));
}

}  // namespace

bool RemoveUnfiledPictures(const QList<UnfiledPicture>& pictures) noexcept {
  if (pictures.isEmpty()) return true;
  QList<qint32> all;
  for (const UnfiledPicture& p : pictures) all << p.id;
  try {
    // The store failed already; another program holding a file now costs
    // the user a short wait at most, and the compaction takes what is left.
    // The wait is the clean-up's own: the failed store may have spent its
    // command's allowance on the very hold that made it fail.
    dao::LockWaitBudget budget(dao::lockWaitBounds().readMs, dao::LockWaitNesting::Apart);
    // Sub database by sub database, in the order they were written.
    QList<std::pair<QString, QList<qint32>>> bySub;
    for (const UnfiledPicture& p : pictures) {
      auto at = std::find_if(bySub.begin(), bySub.end(),
                             [&](const auto& s) { return s.first == p.subPath; });
      if (at == bySub.end()) {
        bySub.append({p.subPath, {}});
        at = bySub.end() - 1;
      }
      at->second << p.id;
    }
    bool removed = true;
    for (const auto& [path, ids] : bySub) {
      try {
        dao::Database db = writable(path);
        StoreTransaction write(db);
        for (const qint32 id : ids)
          db.execute(QStringLiteral("DELETE FROM PICTURES WHERE ID = ?1"), {QVariant(id)});
        write.commit();
        User::WriteLog(QStringLiteral("Removed the pictures ") + idList(ids) +
                       QStringLiteral(" of a document that was not saved"));
      } catch (const std::exception& e) {
        logLeft(QStringLiteral("'") + path + QStringLiteral("'"), ids, reasonOf(e));
        removed = false;
      }
    }
    return removed;
  } catch (...) {
    logLeft(QStringLiteral("their sub database"), all, QStringLiteral("unexpected failure"));
    return false;
  }
}

}  // namespace database
