#pragma once
// For the tool's tests: a real archive in a scratch folder, made from the
// templates, and a fresh tool state per test.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "platform/dao/database.h"

namespace dbmainttest {

QString version5();
QByteArray bytesOf(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
QString readText(const QString& path);
// Runs SQL straight on the SQLite file, past the layer's rules (triggers
// that make a statement fail, as a locked or damaged file would).
void rawSql(const QString& path, const QString& sql);
// Clicks Cancel on the tool's progress window where one is shown.
void cancelShownProgress();

class ArchiveFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A main database at folder_/name with the given password (version 5 by
  // default); main_ names it.
  QString makeMain(const QString& name = QStringLiteral("Archive.dat"),
                   const QString& password = version5());
  // A Folders row; its ID.
  qint32 addRow(const QString& name, qint32 parent = 0, bool isFolder = false,
                qint32 databaseId = 0, const QVariantList& words = {});
  // A Databases row naming `path` (Null for an invalid variant); its ID.
  qint32 addDatabase(const QVariant& path);
  // An empty sub database file at path (version-5 password), listed; its ID.
  qint32 makeSub(const QString& path);
  void putPicture(const QString& subPath, qint32 id, const QByteArray& bytes);
  qint64 count(const QString& path, const QString& sql, const QVariantList& params = {});
  QVariant scalar(const QString& path, const QString& sql, const QVariantList& params = {});
  void run(const QString& sql, const QVariantList& params = {});

  QString folder_;
  QString main_;
  QString mainPassword_;
};

}  // namespace dbmainttest

#include "dbmaint/c_database.h"

namespace dbmaint {
// The private operations the tests reach.
class CDatabaseTestAccess {
 public:
  static void ReportProblem(CDatabase& db, std::int32_t id, ProblemCode code, const QString& path,
                            const QString& name, const QString& virtPath) {
    db.ReportProblem(id, code, path, name, virtPath);
  }
  static std::int32_t GetParentId(CDatabase& db, std::int32_t id) { return db.GetParentId(id); }
  static std::int32_t FindAlternativePicbase(CDatabase& db, std::int32_t skip, std::int32_t id) {
    return db.FindAlternativePicbase(skip, id);
  }
};
}  // namespace dbmaint
