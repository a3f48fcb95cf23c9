// The session's open and close, and the installer's default archive.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/default_archive.h"
#include "database/test_archive.h"
#include "foundations/program_state/database_globals.h"
#include "testsupport/test_environment.h"

namespace {

using storetest::version5;

class SessionTest : public storetest::ArchiveTest {};

// Checks that the database object and its global path change together. A failed open also closes
// what was open before: the object is then closed and the path empty, not left at the earlier
// file.
TEST_F(SessionTest, ObjectAndPathAgreeAfterEveryOpenAndClose) {
  const QString dir = testsupport::makeScratchDir("session");
  // The quote, blank and brackets in the folder name must reach the database unchanged, and come
  // back the same in the global path.
  const QString good = dir + "/Bob's [scans]/Main.dat";
  QDir().mkpath(dir + "/Bob's [scans]");
  archive::writeTemplate(archive::Template::Folders, good);
  const QString garbage = dir + "/garbage.dat";
  {
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
  }

  struct Case {
    QString path;
    QString connect;
    int expected;
  } cases[] = {
      {good, version5(), 0},
      {dir + "/missing.dat", version5(), dao::err::FileNotFound},
      {good, archive::connectString(archive::PasswordRole::Version4), dao::err::WrongPassword},
      {garbage, version5(), dao::err::UnrecognizedFormat},
      {dir, version5(), dao::err::InvalidPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // Gives every case an open main database to lose. The sub database has no such step: the first
    // case leaves it open, the second closes it by failing, and the later ones start with it
    // closed.
    ASSERT_EQ(DAOImpl::DBOpen(good, false, false, version5()), 0);  // something open before
    EXPECT_EQ(DAOImpl::DBOpen(c.path, false, false, c.connect), c.expected);
    EXPECT_EQ(g_dbMain.isOpen(), c.expected == 0);
    EXPECT_EQ(g_sOpenDatabase, c.expected == 0 ? c.path : QString());

    EXPECT_EQ(DAOImpl::DBOpenPicbase(c.path, false, false, c.connect), c.expected);
    EXPECT_EQ(g_dbSub.isOpen(), c.expected == 0);
    EXPECT_EQ(g_sOpenSubDatabase, c.expected == 0 ? c.path : QString());
  }
  DAOImpl::DBClose();
  DAOImpl::DBClose();  // twice: nothing to close is no error
  DAOImpl::DBClosePicbase();
  EXPECT_FALSE(g_dbMain.isOpen());
  EXPECT_TRUE(g_sOpenDatabase.isEmpty());
  EXPECT_FALSE(g_dbSub.isOpen());
  EXPECT_TRUE(g_sOpenSubDatabase.isEmpty());
}

TEST(DefaultArchive, WrittenOnceAndNeverOverAnExistingFile) {
  const QString program = testsupport::makeScratchDir("program");
  const QString path = program + "/Scanbases/Scanbase30.dat";
  EXPECT_EQ(archive::installDefaultArchive(program), archive::InstallResult::Written);
  EXPECT_EQ(QFile(path).size(), archive::templateBytes(archive::Template::Folders).size());
  {
    // The block ends the life of `db` before the file is removed and replaced below.
    dao::Database db = dao::Database::open(path, false, false, version5());
    EXPECT_TRUE(db.tableNames().contains("Folders", Qt::CaseInsensitive));
  }

  // Anything at the name stays as it is: a user's file, or a link.
  QFile::remove(path);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("user data");
  }
  EXPECT_EQ(archive::installDefaultArchive(program), archive::InstallResult::AlreadyThere);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("user data"));

  const QString other = testsupport::makeScratchDir("program2");
  // The link needs its folder, which the installer has not made here.
  QDir().mkpath(other + "/Scanbases");
  const QString target = other + "/elsewhere.txt";
  // The link's target does not exist, so QFile::exists gives false for the link too. The installer
  // must still treat the name as taken; writing through the link would create the target, which
  // the last check rules out.
  ASSERT_TRUE(QFile::link(target, other + "/Scanbases/Scanbase30.dat"));
  EXPECT_EQ(archive::installDefaultArchive(other), archive::InstallResult::AlreadyThere);
  EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
