#pragma once
// For tests: SQL straight on an archive file, beside the layer, to damage it
// or to make one row unwritable (a trigger) so a failure lands mid-step.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QString>

namespace editingtest {

inline void RawSql(const QString& path, const QString& sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE,
                            nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(raw);
  sqlite3_close(raw);
}

// Makes every update of row id's Parent fail.
inline void MakeStuck(const QString& path, std::int32_t id) {
  RawSql(path, QStringLiteral("CREATE TRIGGER stuck BEFORE UPDATE OF Parent ON Folders WHEN "
                              "old.ID = %1 BEGIN SELECT RAISE(ABORT, 'row is stuck'); END")
                   .arg(id));
}

}  // namespace editingtest
