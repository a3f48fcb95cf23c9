/*
 * Builds small archives on disk for tests and looks into them afterwards. SetUp makes a scratch
 * folder and resets the tool's globals; makeMain must then come before the helpers that add rows,
 * because they open main_ with mainPassword_. Each database helper opens its own connection and
 * lets it go on return, so none is held between calls. rawSql goes to SQLite directly, while the
 * fixture's methods go through the dao layer.
 */
#include "dbmaint/dbmaint_test_support.h"

#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "dbmaint/frm_progress.h"
#include "dbmaint/globals.h"
#include "testsupport/test_environment.h"

namespace dbmainttest {

// Finds the window among the application's top-level widgets, so a test needs no pointer to it. A
// hidden progress window is passed over, and with none shown nothing happens.
void cancelShownProgress() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* p = qobject_cast<dbmaint::frmProgress*>(w); p && p->isVisible()) p->cmdCancel->click();
  }
}

QString version5() { return archive::password(archive::PasswordRole::Version5); }

// A file that cannot be opened gives the same empty result as an empty file, so a test that must
// tell them apart has to check for the file itself.
QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper: the test is marked as failed, but its caller runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QString readText(const QString& path) { return QString::fromUtf8(bytesOf(path)); }

void rawSql(const QString& path, const QString& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases it, and the connection is closed before the
  // ASSERT, which would otherwise return with it still open.
  const QString message = error ? QString::fromUtf8(error) : QString();
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
}

void ArchiveFixture::SetUp() {
  folder_ = testsupport::makeScratchDir("dbmaint");
  dbmaint::g_sLogFileName.clear();
  dbmaint::g_sDatabasePassword = version5();
}

void ArchiveFixture::TearDown() {
  dbmaint::g_sLogFileName.clear();
  dbmaint::g_sDatabasePassword.clear();
}

QString ArchiveFixture::makeMain(const QString& name, const QString& password) {
  main_ = folder_ + '/' + name;
  mainPassword_ = password;
  archive::writeTemplate(archive::Template::Folders, main_);
  // The fresh template opens with the version-5 password, so another password is put on it in a
  // second step.
  if (password != version5()) {
    dao::Database db = dao::Database::open(main_, true, false, archive::connectString(version5()));
    db.newPassword(version5(), password);
  }
  return main_;
}

void ArchiveFixture::run(const QString& sql, const QVariantList& params) {
  dao::Database db =
      dao::Database::open(main_, false, false, archive::connectString(mainPassword_));
  db.execute(sql, params);
}

qint32 ArchiveFixture::addRow(const QString& name, qint32 parent, bool isFolder, qint32 databaseId,
                              const QVariantList& words) {
  dao::Database db =
      dao::Database::open(main_, false, false, archive::connectString(mainPassword_));
  // A comparison with NULL is never true in SQL, so this selects no rows and serves only for
  // adding one.
  dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Folders WHERE ID = NULL"));
  rs.addNew();
  rs.setValue(QStringLiteral("Name"), name);
  rs.setValue(QStringLiteral("Parent"), parent);
  rs.setValue(QStringLiteral("IsFolder"), isFolder);
  rs.setValue(QStringLiteral("DatabaseID"), databaseId);
  // Columns count from 1 and the list from 0: words[0] goes into Word1. Columns beyond the list
  // are not set.
  for (int i = 0; i < words.size(); ++i) rs.setValue("Word" + QString::number(i + 1), words[i]);
  // Read while the new row is still being edited, before update() stores it.
  const qint32 id = rs.value(QStringLiteral("ID")).toInt();
  rs.update();
  return id;
}

qint32 ArchiveFixture::addDatabase(const QVariant& path) {
  dao::Database db =
      dao::Database::open(main_, false, false, archive::connectString(mainPassword_));
  dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Databases WHERE ID = NULL"));
  rs.addNew();
  rs.setValue(QStringLiteral("Database"), path);
  const qint32 id = rs.value(QStringLiteral("ID")).toInt();
  rs.update();
  return id;
}

qint32 ArchiveFixture::makeSub(const QString& path) {
  archive::writeTemplate(archive::Template::Pictures, path);
  return addDatabase(path);
}

// The ID is set by the caller and not taken from the new row, so a picture can be filed under a
// document's ID or under one that no document has.
void ArchiveFixture::putPicture(const QString& subPath, qint32 id, const QByteArray& bytes) {
  dao::Database db = dao::Database::open(subPath, false, false, archive::connectString(version5()));
  dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Pictures WHERE ID = NULL"));
  rs.addNew();
  rs.setValue(QStringLiteral("ID"), id);
  rs.setValue(QStringLiteral("Picture"), bytes);
  rs.update();
}

QVariant ArchiveFixture::scalar(const QString& path, const QString& sql,
                                const QVariantList& params) {
  // Picks the password by comparing the text of the paths, so the main database must be named
  // exactly as in main_; another spelling gets the version-5 password.
  const QString password = path == main_ ? mainPassword_ : version5();
  dao::Database db = dao::Database::open(path, false, true, archive::connectString(password));
  dao::Recordset rs = db.openRecordset(sql, params);
  return rs.eof() ? QVariant() : rs.field(0).value();
}

// A query without rows and a Null value both come out as 0.
qint64 ArchiveFixture::count(const QString& path, const QString& sql, const QVariantList& params) {
  return scalar(path, sql, params).toLongLong();
}

}  // namespace dbmainttest
