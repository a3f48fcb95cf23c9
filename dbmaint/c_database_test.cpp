/*
 * Runs CDatabase against real archive files: building the connection string, opening the main
 * database, finding and opening a document's picture sub-database, and picking a sub-database with
 * room. The tests build files and table rows through the fixture, then compare return codes,
 * message boxes, log text and the bytes on disk. OpenPicbase needs the main database opened first;
 * without it the answer is an error code. The read-only case runs in a child process, which can
 * give up root rights without affecting the other tests, and hands its result back as a printed
 * line.
 */
#include "dbmaint/c_database.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/globals.h"
#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using dbmaint::CDatabase;
using dbmaint::CDatabaseTestAccess;
using dbmainttest::version5;
using testsupport::MessageBoxAnswerer;

class CDatabaseTest : public dbmainttest::ArchiveFixture {
 protected:
  // Returns OpenDatabase's own result without asserting, so the failing cases can use it as well.
  bool open(CDatabase& db, const QString& path, const QString& password) {
    return db.OpenDatabase(db.ConnectString(path, password), false);
  }
  // A failed ASSERT here only leaves this helper: the test is marked failed, but its body goes on
  // with an unopened database.
  void openMain(CDatabase& db) { ASSERT_TRUE(open(db, main_, mainPassword_)); }
};

TEST(CDatabaseConnectString, TemplateAsWrittenAndQuotedWhereNeeded) {
  CDatabase db;
  EXPECT_EQ(db.ConnectString("/data/Archive.dat", "pw"),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/Archive.dat;"
            "Jet OLEDB:Database Password=pw");
  EXPECT_TRUE(db.ConnectString("/data/Archive.dat", "").endsWith("Jet OLEDB:Database Password="));
  // Each path holds something that could upset the string: a semicolon ends a pair, quotes end a
  // value, and %PWD% must survive as plain path text. The password p;w carries the separator too.
  for (const QString& path :
       {QString("/a;b/x.dat"), QString("/it's/\"x\".dat"), QString("/%PWD%/x.dat")}) {
    // Parsing the string back checks the values rather than one style of quoting.
    const auto pairs = ado::parseConnectionString(db.ConnectString(path, "p;w"));
    EXPECT_EQ(pairs.at("data source"), path);
    EXPECT_EQ(pairs.at("jet oledb:database password"), "p;w");
  }
  // A null connection counts as not connected, and disconnecting one is allowed and leaves it
  // null.
  EXPECT_FALSE(CDatabase::Connected(nullptr));
  ado::ConnectionPtr none;
  CDatabase::Disconnect(none);
  EXPECT_EQ(none, nullptr);
}

TEST_F(CDatabaseTest, OpenDatabaseCases) {
  makeMain();
  addRow("Doc");
  const QByteArray before = dbmainttest::bytesOf(main_);
  {
    // The scope destroys the database before the bytes are read again, so a write made while
    // closing would show up too.
    CDatabase db;
    EXPECT_TRUE(open(db, main_, version5()));
    EXPECT_EQ(db.MainDatabaseName(), main_);
  }
  EXPECT_EQ(dbmainttest::bytesOf(main_), before);  // the write test writes nothing

  // Missing file: box 85 titled 86, only while errors are shown.
  {
    CDatabase db;
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(open(db, folder_ + "/none.dat", version5()));
    ASSERT_EQ(answerer.boxes().size(), 2);  // the connection's, then 85
    EXPECT_EQ(answerer.boxes()[1].text, "The main database file could not be found.");
    EXPECT_EQ(answerer.boxes()[1].title, "Error");
    EXPECT_EQ(db.MainDatabaseName(), "");
    // The same answerer keeps counting, so a total still at 2 shows that the second failure raised
    // no box.
    db.m_bShowErrors = false;
    EXPECT_FALSE(open(db, folder_ + "/none.dat", version5()));
    EXPECT_EQ(answerer.boxes().size(), 2);
    // A failed open must not leave a newly created file behind.
    EXPECT_FALSE(QFile::exists(folder_ + "/none.dat"));
  }
  // Wrong password: the connection's error list under text 87.
  {
    CDatabase db;
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(open(db, main_, "wrong"));
    ASSERT_GE(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text,
              "The database could not be opened:\r\nNot a valid password. (3031)");
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  }
}

TEST_F(CDatabaseTest, EmptyLastTableOpensWritableWithoutAWrite) {
  makeMain();
  const QByteArray before = dbmainttest::bytesOf(main_);
  CDatabase db;
  EXPECT_TRUE(open(db, main_, version5()));
  // Drops the connection first, so the comparison also covers whatever closing might write.
  db.m_AdoCnMain.reset();
  EXPECT_EQ(dbmainttest::bytesOf(main_), before);
}

// Opens DBMAINT_RO_PATH as a user that may not write it.
TEST(CDatabaseChild, DISABLED_OpenReadOnly) {
  // Root is not bound by file modes, so a root run drops its rights first. The order matters: once
  // the user id is changed, the process may no longer change its groups or group id.
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
    std::printf("CANNOT_DROP\n");
    return;
  }
  dbmaint::g_sLogFileName = qEnvironmentVariable("DBMAINT_RO_LOG");
  CDatabase db;
  MessageBoxAnswerer answerer;
  const QString path = qEnvironmentVariable("DBMAINT_RO_PATH");
  const bool opened = db.OpenDatabase(db.ConnectString(path, version5()), false);
  // The parent test matches this line literally, so its wording and order must stay in step with
  // the check there.
  std::printf("RESULT=%d CONNECTED=%d BOXES=%d\n", int(opened),
              int(CDatabase::Connected(db.m_AdoCnMain)), int(answerer.boxes().size()));
}

TEST_F(CDatabaseTest, ReadOnlyFileFailsTheWriteTestEvenWithEmptyTables) {
  // The folder is opened to everyone so that a child that has dropped its user id can still create
  // the log in it.
  const QString dir = testsupport::makeScratchDir("ro");
  ::chmod(QFile::encodeName(dir).constData(), 0777);
  // Walks from the parent folder up to and including the process root, so the child's user can
  // reach the file. The mask drops the file type bits and the OR only adds rights: 0700 becomes
  // 0755, and 0775 stays 0775.
  for (QString d = QFileInfo(dir).absolutePath(); d.startsWith(testsupport::processRoot());
       d = QFileInfo(d).absolutePath()) {
    struct stat st {};
    ::stat(QFile::encodeName(d).constData(), &st);
    ::chmod(QFile::encodeName(d).constData(), (st.st_mode & 07777) | 0755);
    if (d == testsupport::processRoot()) break;
  }
  const QString path = dir + "/Archive.dat";
  archive::writeTemplate(archive::Template::Folders, path);  // every table empty
  ::chmod(QFile::encodeName(path).constData(), 0644);
  const QString log = dir + "/Archive.log";
  const QByteArray before = dbmainttest::bytesOf(path);
  const auto child =
      testsupport::runChildTest("CDatabaseChild.DISABLED_OpenReadOnly", 30000,
                                {"DBMAINT_RO_PATH=" + path, "DBMAINT_RO_LOG=" + log});
  // The child returns normally after printing this, so it would count as passed and then fail the
  // RESULT check; the skip has to come first.
  if (child.output.contains("CANNOT_DROP")) GTEST_SKIP() << "cannot drop the user id";
  ASSERT_TRUE(child.passed()) << child.output.toStdString();
  // The open is refused, yet the connection stays in place, and the refusal is told in the log
  // instead of a box.
  EXPECT_TRUE(child.output.contains("RESULT=0 CONNECTED=1 BOXES=0")) << child.output.toStdString();
  EXPECT_EQ(dbmainttest::readText(log), "Database '" + path + "' is readonly!\r\n");
  EXPECT_EQ(dbmainttest::bytesOf(path), before);
}

TEST_F(CDatabaseTest, OpenPicbaseCases) {
  makeMain();
  const QString other = testsupport::makeScratchDir("elsewhere");
  const QString beside = folder_ + "/Archive_1.pdb";
  const qint32 dbBeside = makeSub(beside);
  // Recorded elsewhere, lying beside the main database: the row is corrected.
  archive::writeTemplate(archive::Template::Pictures, folder_ + "/Archive_2.pdb");
  // The row names a file in the other folder, where none was made; only the file name matches the
  // one beside the main database.
  const qint32 dbMoved = addDatabase(other + "/Archive_2.pdb");
  const QString outside = other + "/Outside_3.pdb";
  const qint32 dbOutside = makeSub(outside);
  const qint32 dbMissing = addDatabase(folder_ + "/Archive_4.pdb");
  const qint32 dbNull = addDatabase(QVariant());
  const qint32 dbRelative = addDatabase("Relative_6.pdb");
  // The path exists but is a folder, so a bare existence check would not be enough to reject it.
  QDir().mkpath(folder_ + "/Folder_7.pdb");
  const qint32 dbFolder = addDatabase(folder_ + "/Folder_7.pdb");
  const qint32 dbMain = addDatabase(main_);
  const qint32 dbClimb = addDatabase(other + "/../elsewhere/Outside_3.pdb");
  dbmainttest::writeBytes(folder_ + "/Garbage_10.pdb", QByteArray(8192, 'g'));
  const qint32 dbGarbage = addDatabase(folder_ + "/Garbage_10.pdb");
  const QString wrongPwd = folder_ + "/Wrong_11.pdb";
  archive::writeTemplate(archive::Template::Pictures, wrongPwd);
  {
    // The file is sound but its password becomes "other", so opening it with the archive's
    // password fails. The scope closes this handle before the test proper begins.
    dao::Database w =
        dao::Database::open(wrongPwd, true, false, archive::connectString(version5()));
    w.newPassword(version5(), "other");
  }
  const qint32 dbWrong = addDatabase(wrongPwd);
  const QString noPictures = folder_ + "/Folders_12.pdb";
  // A valid database with the right password that merely lacks the Pictures table, which counts as
  // an open error and not as a missing file.
  archive::writeTemplate(archive::Template::Folders, noPictures);
  const qint32 dbNoPictures = addDatabase(noPictures);

  struct Case {
    const char* what;
    qint32 databaseId;
    dbmaint::ProblemCode code;
    QString name;
  };
  const Case cases[] = {
      {"beside", dbBeside, 0, "Archive_1.pdb"},
      {"moved beside", dbMoved, 0, "Archive_2.pdb"},
      {"outside the folder", dbOutside, 0, "Outside_3.pdb"},
      {"missing", dbMissing, dbmaint::PDB_NOT_FOUND, "Archive_4.pdb"},
      {"Null path", dbNull, dbmaint::PDB_NOT_FOUND, ""},
      {"relative path", dbRelative, dbmaint::PDB_NOT_FOUND, "Relative_6.pdb"},
      {"a folder", dbFolder, dbmaint::PDB_NOT_FOUND, "Folder_7.pdb"},
      {"the main database", dbMain, dbmaint::PDB_OPEN_ERROR, "Archive.dat"},
      {"a climbing path", dbClimb, dbmaint::PDB_NOT_FOUND, "Outside_3.pdb"},
      {"garbage", dbGarbage, dbmaint::PDB_OPEN_ERROR, "Garbage_10.pdb"},
      {"wrong password", dbWrong, dbmaint::PDB_OPEN_ERROR, "Wrong_11.pdb"},
      {"no Pictures table", dbNoPictures, dbmaint::PDB_OPEN_ERROR, "Folders_12.pdb"},
      {"no Databases row", 999, dbmaint::PDB_CORRUPT, ""},
  };
  // One document per case in the same order, so docs[i] belongs to cases[i].
  std::vector<qint32> docs;
  for (const Case& c : cases) docs.push_back(addRow(c.what, 0, false, c.databaseId));
  const QByteArray garbageBefore = dbmainttest::bytesOf(folder_ + "/Garbage_10.pdb");

  CDatabase db;
  // No answerer is set up here, so the failing cases must not raise boxes.
  db.m_bShowErrors = false;
  openMain(db);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Start values that no case expects as a result. With PDB_CORRUPT the name is emptied and the
    // id stays -7; with the other codes, errors included, both are filled in.
    QString name = "untouched";
    qint32 databaseId = -7;
    EXPECT_EQ(db.OpenPicbase(docs[i], name, databaseId), cases[i].code) << cases[i].what;
    EXPECT_EQ(name, cases[i].name) << cases[i].what;
    const qint32 expectedId = cases[i].code == dbmaint::PDB_CORRUPT ? -7 : cases[i].databaseId;
    EXPECT_EQ(databaseId, expectedId) << cases[i].what;
  }
  // The moved row now holds the path beside the main database, while the outside row keeps its
  // path because the file exists where it was recorded.
  EXPECT_EQ(scalar(main_, "SELECT Database FROM Databases WHERE ID = ?1", {dbMoved}).toString(),
            folder_ + "/Archive_2.pdb");
  EXPECT_EQ(scalar(main_, "SELECT Database FROM Databases WHERE ID = ?1", {dbOutside}).toString(),
            outside);
  EXPECT_EQ(dbmainttest::bytesOf(folder_ + "/Garbage_10.pdb"), garbageBefore);
  // Ids 0 and negative name no document.
  QString name;
  qint32 databaseId = 0;
  EXPECT_EQ(db.OpenPicbase(0, name, databaseId), dbmaint::PDB_CORRUPT);
  EXPECT_EQ(db.OpenPicbase(-5, name, databaseId), dbmaint::PDB_CORRUPT);
}

TEST_F(CDatabaseTest, OpenPicbaseReusesTheConnectionAndWritesOnlyChanges) {
  makeMain();
  const QString sub = folder_ + "/Archive_1.pdb";
  const qint32 subId = makeSub(sub);
  const qint32 a = addRow("a", 0, false, subId);
  const qint32 b = addRow("b", 0, false, subId);
  CDatabase db;
  openMain(db);
  QString name;
  qint32 id = 0;
  // Taken after the main database is open, so the comparison covers the OpenPicbase calls alone.
  const QByteArray before = dbmainttest::bytesOf(main_);
  ASSERT_EQ(db.OpenPicbase(a, name, id), 0);
  // Kept only to compare addresses: the second document lies in the same file, so the connection
  // object must be the same one.
  const ado::Connection* first = db.m_AdoCnPdb.get();
  ASSERT_EQ(db.OpenPicbase(b, name, id), 0);
  EXPECT_EQ(db.m_AdoCnPdb.get(), first);
  EXPECT_EQ(dbmainttest::bytesOf(main_), before);  // the row named the file already

  // The main database gone: 32, the sub-database connection untouched.
  ASSERT_TRUE(QFile::remove(main_));
  // Linux lets an open file be removed, so the CDatabase still has its connection object while the
  // file's name is gone.
  EXPECT_EQ(db.OpenPicbase(a, name, id), dbmaint::PDB_LINK_ERROR);
  EXPECT_EQ(db.m_AdoCnPdb.get(), first);
  EXPECT_EQ(name, "Archive_1.pdb");

  CDatabase closed;
  EXPECT_EQ(closed.OpenPicbase(a, name, id), dbmaint::PDB_OPEN_ERROR);
}

TEST_F(CDatabaseTest, AssignPicbaseTakesTheFirstWithRoom) {
  makeMain();
  const qint32 missing = addDatabase(folder_ + "/Archive_1.pdb");
  const QString full = folder_ + "/Archive_2.pdb";
  const qint32 fullId = makeSub(full);
  {
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Grows the file to 655360 * 1024 = 671088640 bytes, so it is passed over although it exists
    // and is listed before the one with room.
    ASSERT_TRUE(f.resize(qint64(655360) * 1024));  // sparse: no room left by its length
  }
  const QString room = folder_ + "/Archive_3.pdb";
  const qint32 roomId = makeSub(room);
  (void)missing;
  (void)fullId;
  CDatabase db;
  openMain(db);
  // Starts at -1 so that a call that assigned nothing cannot pass.
  qint32 pdb = -1;
  db.AssignPicbase(42, pdb);
  EXPECT_EQ(pdb, roomId);
  // Releases the sub-database before it is read through another connection. The count then shows
  // that AssignPicbase also adds the Pictures row for document 42.
  db.m_AdoCnPdb.reset();
  EXPECT_EQ(count(room, "SELECT count(*) FROM Pictures WHERE ID = 42"), 1);
}

}  // namespace
