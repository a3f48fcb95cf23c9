// An archive copied to another folder, opened by the real program in
// command mode with its window (on the offscreen platform): its Databases
// rows still name the old folder's files. Each command that locates and
// opens a document's sub database stores the copy's own path in passing,
// and reads the copy's file, never the old folder's. (Hidden, the window is
// never laid out and [16] shows nothing, so it opens no sub database.)

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>

#include <memory>
#include <optional>
#include <string>

#include "commandserver/ecf_program_harness.h"
#include "database/dao_session.h"
#include "database/sub_database.h"
#include "editing/delete_test_archive.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

using ecftest::ask;

class EcfCopiedArchive : public deletetest::DeleteArchiveTest {
 protected:
  void SetUp() override {
    DeleteArchiveTest::SetUp();
    inbox = addFolder("Inbox");
    doc = addRow("Doc", inbox, false, QVariant(), 1);
    putPicture(subPath(1), doc, storetest::encodedImage(8, 48, 32, true));
    // Its first page in the first sub database, its second in the other.
    pages = addDocument("Pages", inbox, 2, {1, 2});
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    files = testsupport::makeScratchDir("copied-archive-files");
    // The archive as it was copied; the old folder's picture is another
    // by now.
    for (qint32 sub : {1, 2}) ASSERT_TRUE(QFile::copy(subPath(sub), files + "/" + subName(sub)));
    putPicture(subPath(1), doc, storetest::encodedImage(8, 70, 50, true));
    imaging::ImageHolder page;
    page.ImgCreate(64, 40, 8);
    ASSERT_EQ(page.ImgSave(files + "/page.tif", imaging::kFormatTiffFile, 8, 0, 0), 0);
    program = std::make_unique<ecftest::Program>(ecftest::ProgramOptions{.switches = {"-ecf"}});
    client = ecftest::connected();
    ASSERT_NE(client, nullptr);
  }
  void TearDown() override {
    client.reset();
    program.reset();
    DeleteArchiveTest::TearDown();
  }

  static QString subName(qint32 sub) { return QStringLiteral("Scan_%1.pdb").arg(sub); }

  // The archive and its sub databases copied to a new folder.
  QString copyArchive() {
    const QString copy = testsupport::makeScratchDir("copied-archive") + "/Scan.dat";
    EXPECT_TRUE(QFile::copy(main_, copy));
    for (qint32 sub : {1, 2})
      EXPECT_TRUE(QFile::copy(files + "/" + subName(sub), archive::subDatabasePath(copy, sub)));
    return copy;
  }

  static QString storedPath(const QString& main, qint32 sub) {
    dao::Database db = dao::Database::open(main, false, true, storetest::version5());
    dao::Recordset rs =
        db.openRecordset("SELECT Database FROM Databases WHERE ID = ?1", {QVariant(sub)});
    return rs.eof() ? "<none>" : rs.field(0).value().toString();
  }

  // The copy's row of each sub database still names the old folder's file.
  void expectOldPaths(const QString& copy) {
    for (qint32 sub : {1, 2}) EXPECT_EQ(storedPath(copy, sub), subPath(sub)) << sub;
  }

  qint32 inbox = 0, doc = 0;
  QList<qint32> pages;
  QString files;
  std::unique_ptr<ecftest::Program> program;
  std::unique_ptr<ecfclient::EcfClient> client;
};

TEST_F(EcfCopiedArchive, EachCommandThatOpensTheSubDatabaseStoresItsNewPath) {
  const std::string id = std::to_string(doc);
  const struct Case {
    const char* name;
    std::string command;
    std::string answer;  // how the answer begins
  } cases[] = {
      {"[16] shows the document", "[16](" + id + ")(0)", "<BOOL>1"},
      {"[65] exports it", "[65](" + id + ")(" + files.toStdString() + "/Doc.jpg)", "<BOOL>1"},
      {"[43] imports a page", "[43](\\Inbox\\)(" + files.toStdString() + "/page.tif)", "<NUM>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString old = subPath(1);
    const QString copy = copyArchive();
    const QString copied = archive::subDatabasePath(copy, 1);
    ASSERT_EQ(storedPath(copy, 1), old);
    ASSERT_EQ(ask(*client, "[9](" + copy.toStdString() + ")"), "<BOOL>1");
    const std::string answer = ask(*client, c.command);
    EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer;
    EXPECT_NE(answer, "<NUM>-1");
    EXPECT_EQ(storedPath(copy, 1).toStdString(), copied.toStdString())
        << program->log().right(3000).toStdString();
    EXPECT_TRUE(program->log().contains("Updating location: " + old + " -> " + copied));
    EXPECT_EQ(storedPath(main_, 1), old);  // the old folder's archive as it was
  }
  // The export came from the copy's own file.
  EXPECT_EQ(QImageReader(files + "/Doc.jpg").size(), QSize(48, 32));
}

// Deleting the pages of a multipage document whose pages lie in two sub
// databases opens each of them: each row gets the copy's path.
TEST_F(EcfCopiedArchive, DeletingTheTwoFilesPagesStoresBothNewPaths) {
  const QString copy = copyArchive();
  ASSERT_EQ(ask(*client, "[9](" + copy.toStdString() + ")"), "<BOOL>1");
  expectOldPaths(copy);
  ASSERT_EQ(ask(*client, "[64](" + std::to_string(pages[1]) + ")"), "<BOOL>1");
  ASSERT_EQ(ask(*client, "[64](" + std::to_string(pages[0]) + ")"), "<BOOL>1");
  const QString log = program->log();
  for (qint32 sub : {1, 2}) {
    SCOPED_TRACE(sub);
    const QString copied = archive::subDatabasePath(copy, sub);
    EXPECT_EQ(storedPath(copy, sub).toStdString(), copied.toStdString()) << log.right(3000).toStdString();
    EXPECT_EQ(log.count("Updating location: " + subPath(sub) + " -> " + copied), 1);
  }
  // The pictures went from the copy's files, not the old folder's.
  for (qint32 id : pages) {
    const qint32 sub = id == pages[0] ? 1 : 2;
    dao::Database copied = dao::Database::open(archive::subDatabasePath(copy, sub), false, true,
                                               storetest::version5());
    EXPECT_TRUE(copied.openRecordset("SELECT ID FROM Pictures WHERE ID = ?1", {QVariant(id)}).eof());
    EXPECT_EQ(pictureIn(sub, id), QVariant(pictureOf(id)));
  }
  expectOldPaths(main_);
}

// Another program holds the copy's main database while a command opens the
// sub database: the path is left, and nothing waits. Once it let go, the
// next command of the session that reads from that sub database, still
// open, stores it.
TEST_F(EcfCopiedArchive, APathLeftWhileTheArchiveWasHeldIsStoredByTheNextCommand) {
  const std::string id = std::to_string(doc);
  const std::string exported = files.toStdString() + "/Held.jpg";
  const struct Case {
    const char* name;
    std::string command;
  } cases[] = {
      {"[65] exports it", "[65](" + id + ")(" + files.toStdString() + "/Doc.jpg)"},
      {"[62] recognises it", "[62](1)(" + id + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString copy = copyArchive();
    const QString copied = archive::subDatabasePath(copy, 1);
    ASSERT_EQ(ask(*client, "[9](" + copy.toStdString() + ")"), "<BOOL>1");
    {
      testsupport::OtherProgramHold other(copy, testsupport::OtherProgramHold::Hold::Write);
      ASSERT_TRUE(other.held()) << other.output().toStdString();
      EXPECT_EQ(ask(*client, "[65](" + id + ")(" + exported + ")"), "<BOOL>1");
      EXPECT_EQ(storedPath(copy, 1), subPath(1));
      ASSERT_TRUE(other.release()) << other.output().toStdString();
    }
    EXPECT_FALSE(program->log().contains("-> " + copied));
    EXPECT_EQ(ask(*client, c.command), "<BOOL>1");
    EXPECT_EQ(storedPath(copy, 1).toStdString(), copied.toStdString())
        << program->log().right(3000).toStdString();
    EXPECT_EQ(program->log().count("Updating location: " + subPath(1) + " -> " + copied), 1);
  }
  EXPECT_EQ(QImageReader(files + "/Held.jpg").size(), QSize(48, 32));
}

}  // namespace
