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
#include <string>

#include "commandserver/ecf_program_harness.h"
#include "database/dao_session.h"
#include "database/sub_database.h"
#include "editing/delete_test_archive.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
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

  qint32 inbox = 0, doc = 0;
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

}  // namespace
