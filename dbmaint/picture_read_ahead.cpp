#include "dbmaint/picture_read_ahead.h"

#include <QFileInfo>

#include "dbmaint/c_database.h"
#include "dbmaint/file_operations.h"
#include "dbmaint/globals.h"
#include "dbmaint/held_files.h"
#include "dbmaint/picture_decode_ahead.h"
#include "foundations/user_utilities.h"
#include "platform/dao/dao_error.h"

namespace dbmaint {
namespace {

// The stored kinds of multipage documents, compared in these capitals.
bool isMultipageKind(const QString& kind) {
  return kind.startsWith(QStringLiteral("MP")) || kind.startsWith(QStringLiteral("MC"));
}

}  // namespace

PictureReadAhead::PictureReadAhead(CDatabase& db, std::int16_t version, PictureDecodeAhead& decoder)
    : db_(db), decoder_(decoder) {
  if (!CDatabase::Connected(db.m_AdoCnMain)) return;
  try {
    ado::Recordset rows;
    rows.open(QStringLiteral("SELECT ID, TEMPLATE1, DATABASEID FROM FOLDERS WHERE NOT ISFOLDER "
                             "ORDER BY PARENT"),
              db.m_AdoCnMain, ado::CursorType::Static, ado::LockType::ReadOnly);
    for (; !rows.eof(); rows.moveNext()) {
      const QString kind = User::NullToString(rows.value(QStringLiteral("TEMPLATE1")));
      if (!kind.isEmpty() && !(isMultipageKind(kind) && (version == 5 || version == 2))) continue;
      order_.push_back({rows.value(QStringLiteral("ID")).toInt(),
                        rows.value(QStringLiteral("DATABASEID")).toInt()});
    }
    rows.close();
    ado::Recordset databases;
    databases.open(QStringLiteral("SELECT ID, DATABASE FROM DATABASES"), db.m_AdoCnMain,
                   ado::CursorType::Static, ado::LockType::ReadOnly);
    for (; !databases.eof(); databases.moveNext()) {
      stored_[databases.value(QStringLiteral("ID")).toInt()] =
          User::NullToString(databases.value(QStringLiteral("DATABASE")));
    }
    databases.close();
  } catch (const dao::DaoError&) {
    // Nothing read ahead: the check decodes every picture itself.
    order_.clear();
  }
}

// The file as the check finds it: beside the main database under its
// stored name, else where the row says; never the main database itself.
ado::ConnectionPtr PictureReadAhead::connectionFor(std::int32_t databaseId) {
  if (const auto known = connections_.find(databaseId); known != connections_.end()) return known->second;
  ado::ConnectionPtr& connection = connections_[databaseId];
  const auto row = stored_.find(databaseId);
  if (row == stored_.end()) return connection;
  const QString main = db_.MainDatabaseName();
  const QString file = FileOperations::GetFileName(row->second);
  const QString candidate = FileOperations::GetParentDir(main) + '/' + file;
  QString path;
  if (!file.isEmpty() && file != QStringLiteral("..") && FileOperations::FileExists(candidate)) {
    path = candidate;
  } else if (FileOperations::FileExists(row->second)) {
    path = row->second;
  }
  if (path.isEmpty() || QFileInfo(path).canonicalFilePath() == QFileInfo(main).canonicalFilePath()) {
    return connection;
  }
  HeldFiles* held = db_.HeldInCheck();
  if (held && held->Contains(path)) return connection;
  auto opened = std::make_shared<ado::Connection>();
  opened->ConnectionString = db_.ConnectString(path, g_sDatabasePassword);
  opened->Mode = ado::ConnectMode::Read;
  try {
    opened->open();
    connection = opened;
  } catch (const dao::DaoError& e) {
    // Another program holding it is the check's to tell; it waits no more.
    if (held && e.held()) held->Note(path, e);
  }
  return connection;
}

void PictureReadAhead::Fill() {
  while (next_ < order_.size() && decoder_.Queued() < decoder_.Ahead()) {
    const Entry entry = order_[next_++];
    const ado::ConnectionPtr connection = connectionFor(entry.databaseId);
    if (!connection) continue;
    const auto path = [&] { return connection->property(QStringLiteral("Data Source")); };
    HeldFiles* held = db_.HeldInCheck();
    if (held && !held->Empty() && held->Contains(path())) {
      connections_[entry.databaseId].reset();
      continue;
    }
    try {
      // One pass of one statement: nothing here is edited or read twice.
      QByteArray bytes;
      {
        dao::Recordset picture = connection->database().openForwardOnly(
            QStringLiteral("SELECT PICTURE FROM PICTURES WHERE ID = ?1"), {entry.id});
        if (!picture.eof()) bytes = picture.field(0).value().toByteArray();
      }
      if (!bytes.isEmpty()) decoder_.Add(entry.id, std::move(bytes));
    } catch (const dao::DaoError& e) {
      // Left to the check; a file another program holds is read no more.
      if (e.held()) {
        if (held) held->Note(path(), e);
        connections_[entry.databaseId].reset();
      }
    }
  }
}

}  // namespace dbmaint
