#pragma once
// For tests: a real archive made from the main database template in a fresh
// scratch folder, and rows written into its Folders table.

#include <QString>
#include <QVariant>
#include <cstdint>

#include "platform/dao/database.h"

namespace folderstest {

// A new archive file; returns its path.
QString MakeArchivePath();
// The archive opened for writing (or read-only).
dao::Database OpenArchive(const QString& path, bool readOnly = false);

struct Row {
  Row(QString n, std::int32_t p = 0, bool f = false, QVariant t = QVariant(),
      QString d = QStringLiteral("20040105"), int pg = 1)
      : name(std::move(n)), parent(p), folder(f), template1(std::move(t)), date(std::move(d)),
        page(pg) {}
  QString name;
  std::int32_t parent;  // 0: Null
  bool folder;
  QVariant template1;  // Null unless given
  QString date;        // empty: Null
  int page;
};
std::int32_t Add(dao::Database& db, const Row& row);
std::int32_t AddFolder(dao::Database& db, const QString& name, std::int32_t parent = 0);

// Rewrites a row's Parent (0: Null) without any check, to damage an archive.
void SetParent(dao::Database& db, std::int32_t id, std::int32_t parent);
// The row's column as stored.
QVariant ValueOf(dao::Database& db, std::int32_t id, const QString& column);

}  // namespace folderstest
