// Locating and opening a document's sub database.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <optional>
#include <string>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/main_store.h"
#include "database/picture_load.h"
#include "database/sub_database.h"
#include "database/test_archive.h"
#include "foundations/database_in_use.h"
#include "foundations/lanuage.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_log.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_control.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::MessageBoxAnswerer;

class LocationTest : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    storetest::ArchiveTest::SetUp();
    database::MainStoreNeighbours n;
    n.lMain = &lMain_;
    n.showErrors = [this] { return showErrors_; };
    store_ = std::make_unique<database::MainStore>(n);
  }
  imaging::ImagingControl lMain_;
  bool showErrors_ = true;
  std::unique_ptr<database::MainStore> store_;
};

TEST_F(LocationTest, AnOpenSubDatabaseIsLoggedAgainButNotReopened) {
  TestLog log;
  openArchive();
  const QString sub = makeSub(1);
  ASSERT_TRUE(store_->OpenSubDatabase(sub));
  dao::Recordset before = g_dbSub.openRecordset("SELECT * FROM PICTURES");
  ASSERT_TRUE(store_->OpenSubDatabase(sub));
  EXPECT_TRUE(before.eof());  // still usable: the file was not closed
  const QString line = "Open sub database " + sub + "  [" +
                       QString::number(QFileInfo(sub).size() / 1024) + " KB]\r\n";
  EXPECT_EQ(log.text().count(line), 2);
}

TEST_F(LocationTest, OpenErrorsShowTheirBox) {
  openArchive();
  const QString wrong = makeSub(1);
  {
    dao::Database db = dao::Database::open(wrong, true, false, storetest::version5());
    db.newPassword(archive::password(archive::PasswordRole::Version5),
                   archive::password(archive::PasswordRole::Version4));
  }
  const QString damaged = folder_ + "/Scan_2.pdb";
  {
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
  }
  const QString folder = folder_ + "/Scan_3.pdb";
  QDir().mkpath(folder);

  struct Case {
    QString path;
    bool showErrors;
    int boxes;
    QString mustShow;
  } cases[] = {
      {wrong, true, 1, wrong}, {wrong, false, 1, wrong},   {damaged, true, 1, "(Scan_2.pdb)"},
      {damaged, false, 0, ""}, {folder, false, 1, folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString() + (c.showErrors ? " shown" : " hidden"));
    showErrors_ = c.showErrors;
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(store_->OpenSubDatabase(c.path));
    EXPECT_TRUE(g_sOpenSubDatabase.isEmpty());
    ASSERT_EQ(answerer.boxes().size(), c.boxes);
    if (c.boxes) {
      EXPECT_TRUE(answerer.boxes()[0].text.contains(c.mustShow));
    }
    if (c.path == damaged && c.boxes) {
      EXPECT_FALSE(answerer.boxes()[0].text.contains(folder_));
    }
  }
}

TEST_F(LocationTest, LocatingRepairsLinksAndRewritesStoredPaths) {
  TestLog log;
  folder_.clear();
  openArchive("Scan.dat");
  // Move the archive below a folder with a quote in its name.
  DAOImpl::DBClose();
  const QString bobs = folder_ + "/Bob's scans";
  QDir().mkpath(bobs);
  ASSERT_TRUE(QFile::rename(main_, bobs + "/Scan.dat"));
  main_ = bobs + "/Scan.dat";
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, false, storetest::version5()), 0);

  const QString first = archive::subDatabasePath(main_, 1);
  archive::writeTemplate(archive::Template::Pictures, first);
  addDatabase("/old/place/Scan_1.pdb", 1);
  const qint32 moved = addRow("Moved", 0, false, QVariant(), 1);
  const QString second = archive::subDatabasePath(main_, 2);
  archive::writeTemplate(archive::Template::Pictures, second);
  const qint32 unlinked = addRow("Unlinked", 0, false, QVariant(), 2);

  ASSERT_TRUE(store_->LocateSubDatabase(moved, false));
  EXPECT_EQ(g_sOpenSubDatabase, first);
  EXPECT_TRUE(log.text().contains("Updating location: /old/place/Scan_1.pdb -> " + first));
  EXPECT_EQ(rowCount("SELECT * FROM DATABASES WHERE ID = 1 AND DATABASE = ?1", {first}), 1);

  ASSERT_TRUE(store_->LocateSubDatabase(unlinked, false));
  EXPECT_EQ(g_sOpenSubDatabase, second);
  EXPECT_EQ(rowCount("SELECT * FROM DATABASES WHERE ID = 2 AND DATABASE = ?1", {second}), 1);
}

// A row naming another file beside the main database keeps its path when
// the document is located: what stands at the derived name may be a stray,
// and only the maintenance tool's renumbering may pair them. Any other
// stored path (a copied or moved archive's, the file's own name spelt
// otherwise, a link, the main database, a file that is no picture database)
// is rewritten as before.
TEST_F(LocationTest, ARowNamingAnotherFileBesideKeepsItsPath) {
  openArchive();
  const QString derived = archive::subDatabasePath(main_, 1);
  archive::writeTemplate(archive::Template::Pictures, derived);
  const QString moved = folder_ + "/Scan_moved.pdb";
  archive::writeTemplate(archive::Template::Pictures, moved);
  const QString copied = testsupport::makeScratchDir("first-folder") + "/Scan_1.pdb";
  archive::writeTemplate(archive::Template::Pictures, copied);
  const QString link = folder_ + "/Link.pdb";
  ASSERT_TRUE(QFile::link(moved, link));
  const QString text = folder_ + "/notes.txt";
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("notes\n");
  }
  addDatabase(moved, 1);
  const qint32 doc = addRow("Doc", 0, false, QVariant(), 1);
  const struct {
    QString stored;
    bool kept;
  } cases[] = {
      {moved, true},
      {copied, false},
      {"/gone/away/Scan_1.pdb", false},
      {folder_ + "/./Scan_1.pdb", false},
      {link, false},
      {text, false},
      {main_, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    g_dbMain.execute("UPDATE DATABASES SET DATABASE = ?1 WHERE ID = 1", {c.stored});
    DAOImpl::DBClosePicbase();
    TestLog log;
    ASSERT_TRUE(store_->LocateSubDatabase(doc, false));
    EXPECT_EQ(rowCount("SELECT * FROM DATABASES WHERE ID = 1 AND DATABASE = ?1",
                       {c.kept ? c.stored : derived}),
              1);
    EXPECT_EQ(
        log.text().contains("Location kept: " + c.stored + " is another file than " + derived),
        c.kept);
  }
}

// An archive copied to another folder names its sub databases in the old
// one. Every way in that locates and opens a document's sub database
// rewrites the path in passing, and reads the copy's own file, never the
// old folder's. While another program writes the main database the rewrite
// is left for a later open, never waited for, neither by a page being shown
// nor by a command that is going to write (whose own waits it would add
// to), and however often the sub database is opened; the pictures are read
// from the copy's own file meanwhile. A read-only archive never rewrites.
// Once the main database is free, the next open rewrites it.
TEST_F(LocationTest, ACopiedArchiveRewritesItsPathsWithoutWaitingForAnotherProgram) {
  const daotest::ScopedLockWaitBounds bounds({.readMs = 4000, .writeMs = 300});
  openArchive();
  const QString original = makeSub(1);
  const qint32 doc = addRow("Doc", 0, false, QVariant(), 1);
  const QByteArray picture = storetest::encodedImage(8, 40, 30, true);
  putPicture(original, doc, picture);
  const QString other = makeSub(2);
  const qint32 elsewhere = addRow("Elsewhere", 0, false, QVariant(), 2);
  putPicture(other, elsewhere, storetest::encodedImage(8, 20, 10, true));
  const qint32 added = addRow("Added");  // a new document's row, for the assignment
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  const QString copy = testsupport::makeScratchDir("copied-archive") + "/Scan.dat";
  ASSERT_TRUE(QFile::copy(main_, copy));
  const QString copiedSub = archive::subDatabasePath(copy, 1);
  ASSERT_TRUE(QFile::copy(original, copiedSub));
  ASSERT_TRUE(QFile::copy(other, archive::subDatabasePath(copy, 2)));
  // The old folder's file is another by now: it is never read.
  putPicture(original, doc, storetest::encodedImage(8, 70, 50, true));
  main_ = copy;
  ASSERT_EQ(DAOImpl::DBOpen(copy, false, false, storetest::version5()), 0);

  int waits = 0;
  dao::setLockWaitHook([&](dao::LockWaitPhase phase) {
    if (phase == dao::LockWaitPhase::Started) ++waits;
  });
  struct HookBack {
    ~HookBack() { dao::setLockWaitHook({}); }
  } hookBack;
  imaging::ImageHolder control;
  const struct Way {
    const char* name;
    std::function<bool()> open;
    bool writes;  // only on an archive that can be written
  } ways[] = {
      {"[64]: the document's sub database opened to delete it",
       [&] { return store_->OpenPicbase(doc, false); }, false},
      {"a page shown (a click in the list, [16])",
       [&] {
         control.setImgHandle(0);
         return DAOImpl::DBLoadPicture(doc, control) && control.ImgWidth() == 40;
       },
       false},
      {"the window's load while another sub database is open",
       [&] {
         store_->LoadPicture(0);
         if (!DAOImpl::DBOpenPicbaseForId(elsewhere)) return false;
         return store_->LoadPicture(doc) && lMain_.ImgWidth() == 40;
       },
       false},
      {"an export ([65])",
       [&] {
         QByteArray bytes;
         return DAOImpl::DBReadPicture(doc, bytes) && bytes == picture;
       },
       false},
      {"an import ([43]) or a scan: the assignment",
       [&] {
         qint32 id = added, databaseId = 0;
         return store_->AssignSubDatabase(id, databaseId) && databaseId == 1;
       },
       true},
  };
  const auto storedPath = [&] {
    return g_dbMain.openRecordset("SELECT Database FROM Databases WHERE ID = 1")
        .value("Database")
        .toString();
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    g_dbMain.execute("UPDATE DATABASES SET DATABASE = ?1 WHERE ID = 1", {original});
    waits = 0;
    {
      testsupport::OtherProgramHold holder(copy, testsupport::OtherProgramHold::Hold::Write);
      ASSERT_TRUE(holder.held()) << holder.output().toStdString();
      for (const bool command : {false, true}) {
        for (int open = 1; open <= 2; ++open) {
          SCOPED_TRACE(std::string(command ? "a command" : "a page shown") + ", open " +
                       std::to_string(open));
          DAOImpl::DBClosePicbase();
          std::optional<dao::LockWaitForWrite> asWrite;
          if (command) asWrite.emplace(g_dbMain);
          EXPECT_TRUE(way.open());
          EXPECT_EQ(g_sOpenSubDatabase, copiedSub);
          EXPECT_EQ(waits, 0);
          EXPECT_EQ(storedPath(), original);
        }
      }
    }
    if (!way.writes) {
      g_bReadOnlyDatabase = true;
      DAOImpl::DBClosePicbase();
      EXPECT_TRUE(way.open());
      EXPECT_EQ(g_sOpenSubDatabase, copiedSub);
      EXPECT_EQ(storedPath(), original);
      g_bReadOnlyDatabase = false;
    }
    DAOImpl::DBClosePicbase();
    TestLog log;
    EXPECT_TRUE(way.open());
    EXPECT_EQ(g_sOpenSubDatabase, copiedSub);
    EXPECT_EQ(storedPath(), copiedSub);
    EXPECT_EQ(log.text().count("Updating location: " + original + " -> " + copiedSub), 1);
  }
}

TEST_F(LocationTest, CorruptMissingAndUnlinkedDocuments) {
  TestLog log;
  openArchive();
  const qint32 noDatabase = addRow("No database", 0, false, QVariant(), 0);
  addDatabase(folder_ + "/Scan_4.pdb", 4);
  const qint32 missingFile = addRow("Missing file", 0, false, QVariant(), 4);

  {
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(store_->LocateSubDatabase(noDatabase, false));
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, Lanuage::GetText(1172, "Dit document is corrupt"));
    EXPECT_EQ(rowCount("SELECT * FROM DATABASES WHERE ID = 0"), 0);  // nothing made up
  }
  {
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(store_->LocateSubDatabase(missingFile, false));
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_TRUE(answerer.boxes()[0].text.contains(folder_ + "/Scan_4.pdb"));
  }
  // No Folders row: the missing-link question, unless removal is forced,
  // errors are off or the main database is read-only.
  struct Case {
    bool force, showErrors, readOnly;
    int boxes;
  } cases[] = {{false, true, false, 1},
               {true, true, false, 0},
               {false, false, false, 0},
               {false, true, true, 0}};
  for (const Case& c : cases) {
    showErrors_ = c.showErrors;
    g_bReadOnlyDatabase = c.readOnly;
    MessageBoxAnswerer answerer({QMessageBox::No});
    EXPECT_FALSE(store_->LocateSubDatabase(999, c.force));
    EXPECT_EQ(answerer.boxes().size(), c.boxes) << c.force << c.showErrors << c.readOnly;
  }
  EXPECT_TRUE(log.text().contains("Rare critical error: document link not found..."));
}

TEST_F(LocationTest, OpenPicbaseChecksThePictureRow) {
  openArchive();
  const QString sub = makeSub(1);
  const qint32 full = addRow("Full", 0, false, QVariant(), 1);
  const qint32 empty = addRow("Empty", 0, false, QVariant(), 1);
  const qint32 absent = addRow("Absent", 0, false, QVariant(), 1);
  putPicture(sub, full, QByteArray("x"));
  putPicture(sub, empty, QVariant());
  showErrors_ = false;  // these boxes show regardless

  MessageBoxAnswerer answerer;
  EXPECT_TRUE(store_->OpenPicbase(full, false));
  EXPECT_FALSE(store_->OpenPicbase(empty, false));
  EXPECT_FALSE(store_->OpenPicbase(absent, false));
  ASSERT_EQ(answerer.boxes().size(), 2);
  EXPECT_EQ(answerer.boxes()[0].text, Lanuage::FormatText(Lanuage::GetText(1157, ""), {sub}));
  EXPECT_EQ(answerer.boxes()[1].text, Lanuage::FormatText(Lanuage::GetText(1156, ""), {sub}));

  // The quick open: no row leaves the open sub database alone.
  EXPECT_FALSE(DAOImpl::DBOpenPicbaseForId(12345));
  EXPECT_EQ(g_sOpenSubDatabase, sub);
  DAOImpl::DBClosePicbase();
  EXPECT_TRUE(DAOImpl::DBOpenPicbaseForId(full));
  EXPECT_EQ(g_sOpenSubDatabase, sub);
}

TEST_F(LocationTest, ReadOnlyWhenTheMainDatabaseOrALockSaysSo) {
  TestLog log;
  openArchive();
  const QString sub = makeSub(1);
  addDatabase(folder_ + "/old/Scan_2.pdb", 2);
  const QString second = archive::subDatabasePath(main_, 2);
  archive::writeTemplate(archive::Template::Pictures, second);
  const qint32 doc = addRow("Doc", 0, false, QVariant(), 2);

  // A read-only main database: opened read-only, the stored path kept.
  g_bReadOnlyDatabase = true;
  ASSERT_TRUE(store_->LocateSubDatabase(doc, false));
  EXPECT_TRUE(g_dbSub.isReadOnly());
  EXPECT_TRUE(log.text().contains("Open sub database " + second + "  [" +
                                  QString::number(QFileInfo(second).size() / 1024) +
                                  " KB](ReadOnly)\r\n"));
  EXPECT_EQ(rowCount("SELECT * FROM DATABASES WHERE ID = 2 AND DATABASE = ?1",
                     {folder_ + "/old/Scan_2.pdb"}),
            1);
  g_bReadOnlyDatabase = false;

  // Held exclusively by another process: it cannot be opened now, and the box
  // says why instead of giving the lock's code as if the file were broken.
  storetest::LockHolder lock(sub);
  ASSERT_TRUE(lock.held());
  MessageBoxAnswerer answerer;
  EXPECT_FALSE(store_->OpenSubDatabase(sub));
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(answerer.boxes()[0].text.contains(QDir::toNativeSeparators(sub)));
  EXPECT_TRUE(answerer.boxes()[0].text.contains(User::DatabaseInUseText()));
  EXPECT_FALSE(answerer.boxes()[0].text.contains("3051"));
}

}  // namespace
