// Opening and exporting stored-file documents.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "database/main_store.h"
#include "database/test_archive.h"
#include "foundations/file_operations.h"
#include "foundations/private_temp.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_desktop.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/imaging/imaging_control.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

// Gives each test an open archive with one sub database and a store working on it.
class DocumentsTest : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    storetest::ArchiveTest::SetUp();
    openArchive();
    sub_ = makeSub(1);
    database::MainStoreNeighbours n;
    n.lMain = &lMain_;
    store_ = std::make_unique<database::MainStore>(n);
  }
  // The row's ID ties the two parts together: the bytes go into the sub database under the ID that
  // addRow returned. The template text makes the row a stored file, and the tests expect the
  // extension .pdf for it.
  qint32 addDocument(const QString& name) {
    const qint32 id = addRow(name, 0, false, "FFSTR_PDF", 1);
    putPicture(sub_, id, QByteArray("%PDF stored"));
    return id;
  }
  // Declared before store_, which was given its address; members are destroyed in reverse order,
  // so the control outlives the store.
  imaging::ImagingControl lMain_;
  QString sub_;
  std::unique_ptr<database::MainStore> store_;
};

// Covers a target that exists, a target without an extension and an ID that has no row.
TEST_F(DocumentsTest, ExportNeverOverwrites) {
  const QString dir = testsupport::makeScratchDir("export");
  const qint32 id = addDocument("Letter");
  {
    // The inner block closes this file, and so writes it out, before the export looks at the
    // folder.
    QFile f(dir + "/letter.pdf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
  }
  // The target goes in as a wish and comes back as the path really written: letter.pdf is taken,
  // so it returns as letter_001.pdf.
  QString target = dir + "/letter.pdf";
  ASSERT_TRUE(store_->OpenDocument(id, target));
  EXPECT_EQ(target, dir + "/letter_001.pdf");
  // Both files are read back, as the new name alone would not show that the old content survived.
  QFile mine(dir + "/letter.pdf");
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  EXPECT_EQ(mine.readAll(), QByteArray("mine"));
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("%PDF stored"));

  // A target without an extension gets the one that belongs to the stored type.
  QString bare = dir + "/bare";
  ASSERT_TRUE(store_->OpenDocument(id, bare));
  EXPECT_EQ(bare, dir + "/bare.pdf");

  QString none = dir + "/none.pdf";
  EXPECT_FALSE(store_->OpenDocument(9999, none));
}

TEST_F(DocumentsTest, ViewingUsesASafeNameInTheTemporaryFolder) {
  TestDesktop desktop;  // no program for PDF files
  // The process's own temporary folder, which goes with the process.
  const QString temp = PrivateTemp::Folder();
  ASSERT_FALSE(temp.isEmpty());
  // Each pair is a document name and the file name expected for it: slash and colon become #, the
  // two dots become two underscores, and an empty name becomes one underscore, so no name can lead
  // out of the folder.
  const std::pair<QString, QString> cases[] = {
      {"a/b:c", "a#b#c.pdf"}, {"..", "__.pdf"}, {"", "_.pdf"}, {"/", "#.pdf"}};
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name.toStdString());
    const qint32 id = addDocument(name);
    // The opener finds no program and says so, naming the file it was given.
    testsupport::MessageBoxAnswerer answerer;
    // An empty target asks for viewing instead of export; the call fills in the path of the
    // temporary file.
    QString viewed;
    EXPECT_TRUE(store_->OpenDocument(id, viewed));
    EXPECT_EQ(viewed, temp + "/" + file);
    // The call returns true although no program was found: the file was written, and the single
    // box reports the rest.
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_TRUE(answerer.boxes()[0].text.contains(temp + "/" + file));
    // Write permission is set first because some platforms refuse to delete a read-only file.
    QFile::setPermissions(viewed, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(viewed);
  }
}

// A stored file whose sub database another program holds: the box says the
// file cannot be opened now and why, rather than giving the lock's code as
// if the sub database were broken; once the hold ends, it opens.
TEST_F(DocumentsTest, AHeldSubDatabaseIsToldAsInUse) {
  TestDesktop desktop;
  const qint32 id = addDocument("Letter");
  const QString dir = testsupport::makeScratchDir("export");
  {
    // Shortens the lock waits to 300 ms, so the refusal comes quickly; the bounds end with this
    // block.
    const daotest::ScopedLockWaitBounds bounds({.readMs = 300, .writeMs = 300});
    // The hold lasts as long as this object, so the end of the block releases the sub database for
    // the second attempt.
    testsupport::OtherProgramHold other(sub_);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    testsupport::MessageBoxAnswerer answerer;
    QString target = dir + "/letter.pdf";
    EXPECT_FALSE(store_->OpenDocument(id, target));
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text,
              "The sub database '" + QDir::toNativeSeparators(sub_) +
                  "' cannot be opened now. Another program is using the database. Please try "
                  "again later.");
    // The refused export must not leave an empty or partial file at the target.
    EXPECT_FALSE(QFile::exists(dir + "/letter.pdf"));
  }
  QString target = dir + "/letter.pdf";
  // The same store is used again, which shows that the refusal left nothing behind that blocks a
  // later open.
  EXPECT_TRUE(store_->OpenDocument(id, target));
  EXPECT_TRUE(QFile::exists(target));
}

}  // namespace
