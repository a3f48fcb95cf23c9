/*
 * Deletes picture rows in sub databases, with one Held entry per path that pairs a connection with
 * its open transaction. remove() finds or adds the entry and runs the deletes in it; commit() then
 * settles the entries in the order they were begun, and the destructor drops any that are left.
 */
#include "editing/picture_deletes.h"

#include <algorithm>
#include <exception>

#include "database/archive_passwords.h"
#include "database/store_transaction.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"

namespace editing {

namespace {

void LogRed(const QString& text) { User::WriteLog(text, true, LOG_ERROR); }

// The sub database at path, open for writing: the session's when it is
// that file (a second connection would wait for the session's own reads).
dao::Database Writable(const QString& path) {
  // The session's connection serves only when it is open and writable; a read-only one falls
  // through to a new connection.
  if (path == g_sOpenSubDatabase && g_dbSub.isOpen() && !g_dbSub.isReadOnly()) return g_dbSub;
  return dao::Database::open(path, false, false, archive::connectString(archive::PasswordRole::Version5));
}

}  // namespace

struct PictureDeletes::Held {
  QString path;
  dao::Database db;
  std::unique_ptr<database::StoreTransaction> tx;  // goes before db
};

PictureDeletes::PictureDeletes() = default;

PictureDeletes::~PictureDeletes() {
  // The latest first, as they were begun.
  while (!held_.empty()) held_.pop_back();
}

void PictureDeletes::remove(const QString& subPath, const QList<qint32>& ids) {
  if (ids.isEmpty()) return;
  try {
    auto at = std::find_if(held_.begin(), held_.end(), [&subPath](const auto& h) { return h->path == subPath; });
    if (at == held_.end()) {
      auto held = std::make_unique<Held>();
      held->path = subPath;
      held->db = Writable(subPath);
      held->tx = std::make_unique<database::StoreTransaction>(held->db);
      // The entry joins held_ only once its transaction has begun, so a failure to open or begin
      // leaves no half-made entry.
      held_.push_back(std::move(held));
      at = held_.end() - 1;
    }
    for (qint32 id : ids) (*at)->db.execute(QStringLiteral("DELETE FROM PICTURES WHERE ID = ?1"), {id});
  } catch (const dao::DaoError& e) {
    LogRed(QStringLiteral("Error deleting data: ") + e.description());
    throw;
  } catch (const std::exception& e) {
    // Other exceptions leave as a DaoError too, so a caller needs one handler.
    LogRed(QStringLiteral("Error deleting data: ") + QString::fromUtf8(e.what()));
    throw dao::DaoError::make(dao::err::Reserved, QString::fromUtf8(e.what()));
  }
}

void PictureDeletes::commit() noexcept {
  for (const auto& held : held_) {
    // Caught per entry: one failed commit must not keep the later ones from theirs.
    try {
      held->tx->commit();
    } catch (const dao::DaoError& e) {
      LogRed(QStringLiteral("Error deleting data: ") + e.description());
    } catch (...) {
      LogRed(QStringLiteral("Error deleting data: ") + held->path);
    }
  }
  while (!held_.empty()) held_.pop_back();
}

}  // namespace editing
