// Another program beside an import: it can write the main database while a
// page is decoded, encoded and stored, at every step of the store, and a
// folder it deletes before the document's rows are written refuses them.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>

#include "database/folder_stands.h"
#include "database/main_store.h"
#include "database/new_rows.h"
#include "database/store_transaction.h"
#include "database/test_archive.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_log.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_control.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

// A connection of its own on a database file, as another program has.
class OtherConnection {
 public:
  explicit OtherConnection(const QString& path, int busyMs = 0) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db_, busyMs);
  }
  ~OtherConnection() { sqlite3_close(db_); }
  OtherConnection(const OtherConnection&) = delete;
  OtherConnection& operator=(const OtherConnection&) = delete;
  // True when the statement ran (committed on its own).
  bool run(const QString& sql) {
    return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  sqlite3* db_ = nullptr;
};

class ImportLockTest : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    storetest::ArchiveTest::SetUp();
    openArchive();
    files_ = testsupport::makeScratchDir("files");
    folderId_ = addRow("Inbox", 0, true);
    otherRow_ = addRow("Someone else's", folderId_);
    database::MainStoreNeighbours n;
    n.lMain = &lMain_;
    n.getParent = [this] { return folderId_; };
    store_ = std::make_unique<database::MainStore>(n);
  }
  void TearDown() override {
    database::SetStoreStepHook({});
    storetest::ArchiveTest::TearDown();
  }
  qint32 import(const QString& file, int page) {
    return store_->DBSavePicture(file, "Doc", "", "", "", "", "", "", "", "", false, page, -1);
  }
  // Files `pages` pages of the file as one document (0 or 1: a single page).
  void importDocument(const QString& file, int pages) {
    if (pages > 1) {
      store_->BeginImportDocument();
      for (int p = 1; p <= pages; ++p) EXPECT_GT(import(file, p), 0) << p;
      store_->EndImportDocument();
    } else {
      EXPECT_GT(import(file, 0), 0);
    }
  }
  // A colour photograph of width x height pixels as a JPEG file.
  QString photo(const QString& name, int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < width; ++x) line[x] = qRgb(x % 251, y % 241, (x ^ y) % 239);
    }
    imaging::ImageHolder holder;
    holder.setImage(imaging::ImageBuffer::fromQImage(picture));
    const QString path = files_ + "/" + name;
    EXPECT_EQ(holder.ImgSave(path, imaging::kFormatJpegFile, 24, 75, 0), 0);
    return path;
  }
  QString tiff(const QString& name, int pages) {
    const QString path = files_ + "/" + name;
    for (int p = 0; p < pages; ++p) {
      imaging::ImageHolder holder;
      holder.ImgCreate(200 + 10 * p, 300, 1);
      EXPECT_EQ(holder.ImgSave(path, imaging::kFormatTiffFile, 1, 0, 1), 0);
    }
    return path;
  }
  // A stored file of `size` bytes, most of them a hole.
  QString storedFile(const QString& name, qint64 size) {
    QFile f(files_ + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 a document\n");
    EXPECT_TRUE(f.resize(size));
    return f.fileName();
  }
  // The documents filed in the test's folder besides the one put there.
  qint64 filed() {
    return rowCount("SELECT * FROM FOLDERS WHERE NOT ISFOLDER AND ID <> ?1", {otherRow_});
  }
  qint64 lostRows() {
    return rowCount(
        "SELECT * FROM FOLDERS f WHERE f.PARENT IS NOT NULL AND f.PARENT <> 0 AND NOT EXISTS "
        "(SELECT 1 FROM FOLDERS p WHERE p.ID = f.PARENT AND p.ISFOLDER)");
  }
  imaging::ImagingControl lMain_;
  QString files_;
  qint32 folderId_ = 0;
  qint32 otherRow_ = 0;
  std::unique_ptr<database::MainStore> store_;
};

// At every step of a store, the picture's commit on its sub database
// included, another connection writes the main database without waiting at
// all: the main database is held only while a write of its own commits.
// (Before, the document's rows were written first and the main database
// was held from there until after its picture was stored.)
TEST_F(ImportLockTest, AnotherConnectionWritesTheMainDatabaseAtEveryStepOfAStore) {
  const struct {
    const char* name;
    QString file;
    int pages;  // above 1: one document of that many pages
  } cases[] = {
      {"photo", photo("photo.jpg", 640, 480), 1},
      {"stored file", storedFile("letter.pdf", 3 << 20), 1},
      {"three pages", tiff("three.tif", 3), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OtherConnection other(main_);
    int pictureCommits = 0, rowCommits = 0, refusedWhileFree = 0, writtenWhileHeld = 0;
    database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
      const bool mainHeld = path == main_ && step == database::StoreStep::BeforeCommit;
      if (path != main_ && step == database::StoreStep::BeforeCommit) ++pictureCommits;
      if (mainHeld) ++rowCommits;
      const bool wrote = other.run(
          QStringLiteral("UPDATE Folders SET Notes = 'written' WHERE ID = %1").arg(otherRow_));
      // While a write of the main database commits, the other connection
      // must meet it: the probe sees the lock when there is one.
      if (mainHeld && wrote) ++writtenWhileHeld;
      if (!mainHeld && !wrote) ++refusedWhileFree;
    });
    const qint64 before = filed();
    importDocument(c.file, c.pages);
    database::SetStoreStepHook({});
    EXPECT_EQ(filed(), before + c.pages);
    EXPECT_EQ(pictureCommits, c.pages);
    EXPECT_GE(rowCommits, c.pages + 1);  // each number, then the rows
    EXPECT_EQ(refusedWhileFree, 0);
    EXPECT_EQ(writtenWhileHeld, 0);
  }
}

// A page edit saved from the viewer: encoded first, then the sub database
// is written in one short write; the main database is not touched.
TEST_F(ImportLockTest, APageEditWritesOnlyItsSubDatabaseAfterEncoding) {
  const qint32 id = import(tiff("page.tif", 1), 0);
  ASSERT_GT(id, 0);
  OtherConnection other(main_);
  QStringList steps;
  bool mainFree = true;
  database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
    steps << QString("%1 %2").arg(path == main_ ? "main" : "sub").arg(int(step));
    mainFree = mainFree && other.run("UPDATE Folders SET Notes = 'x' WHERE ID = " +
                                     QString::number(otherRow_));
  });
  lMain_.ImgInvert();
  EXPECT_TRUE(store_->DBPicSave2(id, true, &lMain_));
  database::SetStoreStepHook({});
  EXPECT_EQ(steps, QStringList({"sub 0", "sub 1"}));
  EXPECT_TRUE(mainFree);
  imaging::ImageHolder back;
  ASSERT_EQ(back.ImgLoadMemory(readPicture(g_sOpenSubDatabase, id).toByteArray()), 0);
  EXPECT_EQ(back.image().toQImage(), lMain_.image().toQImage());
}

// A writer of its own (another program's connection, with a wait of half a
// second for a lock) writes a tiny row again and again while a large photo
// and a large stored file are imported: every write goes through, many of
// them during the import.
TEST_F(ImportLockTest, AnotherWriterKeepsWritingWhileLargeFilesAreImported) {
  const QString large = photo("large.jpg", 4000, 3000);
  const QString big = storedFile("big.pdf", qint64(96) << 20);
  std::atomic<bool> stop{false};
  std::atomic<int> written{0}, failed{0};
  std::atomic<qint64> longest{0};
  std::thread writer([&] {
    OtherConnection other(main_, 500);
    while (!stop) {
      QElapsedTimer clock;
      clock.start();
      if (other.run(QStringLiteral("UPDATE Folders SET Notes = 'n%1' WHERE ID = %2")
                        .arg(written.load())
                        .arg(otherRow_)))
        ++written;
      else
        ++failed;
      longest = std::max<qint64>(longest, clock.elapsed());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // The writer is under way before the import starts.
  while (written == 0 && failed == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int before = written;
  QElapsedTimer clock;
  clock.start();
  const qint32 a = import(large, 0);
  const qint32 b = import(big, 0);
  const qint64 took = clock.elapsed();
  const int during = written - before;
  stop = true;
  writer.join();
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_GE(during, 3) << "the import took " << took << " ms";
  std::printf("import %lld ms, %d writes of another connection meanwhile, the longest %lld ms\n",
              qlonglong(took), during, qlonglong(longest.load()));
}

// A folder deleted by another program after the pictures were stored and
// before the rows are written: nothing is filed, no row names the gone
// folder, and the refusal says so. The pictures are taken back.
TEST_F(ImportLockTest, AFolderDeletedBeforeTheRowsRefusesTheDocument) {
  const struct {
    const char* name;
    QString file;
    int pages;
  } cases[] = {
      {"photo", photo("photo.jpg", 320, 240), 1},
      {"stored file", storedFile("letter.pdf", 4096), 1},
      {"three pages", tiff("three.tif", 3), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qint32 doomed = addRow("Doomed", folderId_, true);
    qint32 current = doomed;
    store_ = std::make_unique<database::MainStore>([&] {
      database::MainStoreNeighbours n;
      n.lMain = &lMain_;
      n.getParent = [&current] { return current; };
      return n;
    }());
    // Another connection through the layer (the Name index needs its order).
    dao::Database other = dao::Database::open(main_, false, false, storetest::version5());
    int pictures = 0;
    database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
      if (path == main_ || step != database::StoreStep::AfterCommit) return;
      // After the last page's picture.
      if (++pictures == c.pages) {
        EXPECT_EQ(other.execute("DELETE FROM Folders WHERE ID = ?1", {doomed}), 1);
      }
    });
    const qint64 before = filed();
    if (c.pages > 1) {
      store_->BeginImportDocument();
      for (int p = 1; p <= c.pages; ++p) EXPECT_GT(import(c.file, p), 0) << p;
      try {
        store_->EndImportDocument();
        ADD_FAILURE() << "the rows were written";
      } catch (const dao::DaoError& e) {
        EXPECT_EQ(e.number(), 3021);
        EXPECT_EQ(e.description(), "The destination folder no longer exists.");
      }
    } else {
      try {
        EXPECT_EQ(import(c.file, 0), -1);
        ADD_FAILURE() << "no refusal";
      } catch (const dao::DaoError& e) {
        EXPECT_TRUE(archive::IsDestinationGone(e.number(), e.description()));
      }
    }
    database::SetStoreStepHook({});
    EXPECT_TRUE(store_->DestinationRefused());
    EXPECT_EQ(pictures, c.pages + 1);  // the last, their removal
    EXPECT_EQ(filed(), before);
    EXPECT_EQ(lostRows(), 0);
    EXPECT_EQ(unnamedPictures(), 0);
    EXPECT_EQ(store_->MultipageHeadId(), 0);

    // The same into the top level, which always stands, and into a folder
    // that stays: filed.
    for (const qint32 folder : {0, folderId_}) {
      current = folder;
      importDocument(c.file, c.pages);
      EXPECT_FALSE(store_->DestinationRefused());
    }
    EXPECT_EQ(filed(), before + 2 * c.pages);
    EXPECT_EQ(lostRows(), 0);
  }
}

// Another program holds a file past the wait after a document's pictures
// were stored: the main database, so that the rows cannot be written (the
// pictures are taken back, also while the main database is held whole and
// cannot even be read), or, while the destination folder is deleted, the
// sub database, so that the pictures cannot be taken back either: they
// stay for the compaction, the log says so, and the store waits for them
// no longer than the wait of a read.
TEST_F(ImportLockTest, PicturesOfADocumentNotWrittenAreTakenBack) {
  const daotest::ScopedLockWaitBounds bounds({.readMs = 1000, .writeMs = 1500});
  const QString three = tiff("three.tif", 3);
  const QString one = photo("photo.jpg", 320, 240);
  using Hold = testsupport::OtherProgramHold::Hold;
  const struct {
    const char* name;
    QString file;
    int pages;
    bool holdSub;   // else the main database
    Hold hold;
    int error;      // of the rows' write
    qint64 left;    // pictures no row names afterwards
  } cases[] = {
      {"photo, main database held", one, 1, false, Hold::Write, 3218, 0},
      {"three pages, main database held", three, 3, false, Hold::Write, 3218, 0},
      {"photo, main database held whole", one, 1, false, Hold::Exclusive, 3218, 0},
      {"three pages, main database held whole", three, 3, false, Hold::Exclusive, 3218, 0},
      {"three pages, folder deleted, sub database held", three, 3, true, Hold::Write, 3021, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qint32 doomed = addRow("Doomed", folderId_, true);
    store_ = std::make_unique<database::MainStore>([&] {
      database::MainStoreNeighbours n;
      n.lMain = &lMain_;
      n.getParent = [doomed] { return doomed; };
      return n;
    }());
    dao::Database other = dao::Database::open(main_, false, false, storetest::version5());
    std::unique_ptr<testsupport::OtherProgramHold> hold;
    int pictures = 0;
    database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
      if (path == main_ || step != database::StoreStep::AfterCommit || hold) return;
      // After the last page's picture.
      if (++pictures < c.pages) return;
      if (c.holdSub) {
        EXPECT_EQ(other.execute("DELETE FROM Folders WHERE ID = ?1", {doomed}), 1);
      }
      hold = std::make_unique<testsupport::OtherProgramHold>(c.holdSub ? path : main_, c.hold);
    });
    const qint64 before = filed();
    const qint64 unnamedBefore = unnamedPictures();
    TestLog log;
    int error = 0;
    try {
      if (c.pages > 1) {
        store_->BeginImportDocument();
        for (int p = 1; p <= c.pages; ++p) EXPECT_GT(import(c.file, p), 0) << p;
        store_->EndImportDocument();
      } else {
        import(c.file, 0);
      }
    } catch (const dao::DaoError& e) {
      error = e.number();
    }
    database::SetStoreStepHook({});
    ASSERT_TRUE(hold && hold->held()) << (hold ? hold->output().toStdString() : "no hold");
    // What is left is counted once the other program has let go.
    hold.reset();
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(filed(), before);
    EXPECT_EQ(unnamedPictures(), unnamedBefore + c.left);
    EXPECT_EQ(log.text().contains("until the database is compacted"), c.left > 0)
        << log.text().toStdString();
  }
}

}  // namespace
