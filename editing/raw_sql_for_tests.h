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

// Another connection holding a file's write lock while it lives, as another
// program's exclusive transaction does (BEGIN EXCLUSIVE from sqlite3).
class HeldFile {
 public:
  explicit HeldFile(const QString& path) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw_, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK)
      held_ = sqlite3_exec(raw_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~HeldFile() {
    if (held_) sqlite3_exec(raw_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(raw_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return held_; }

 private:
  sqlite3* raw_ = nullptr;
  bool held_ = false;
};

}  // namespace editingtest
