// Choosing or creating the sub database of a new document.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <sys/stat.h>

#include "foundations/file_operations.h"
#include "testsupport/test_environment.h"

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/main_store.h"
#include "database/store_transaction.h"
#include "database/sub_database.h"
#include "database/test_archive.h"
#include "editing/raw_sql_for_tests.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_log.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/dao/test_lock_wait_count.h"
#include "platform/imaging/imaging_control.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/message_box_answerer.h"

namespace {

constexpr qint64 kFull = 671088640;

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AssignTest : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    storetest::ArchiveTest::SetUp();
    openArchive();
    database::MainStoreNeighbours n;
    n.lMain = &lMain_;
    n.setSubDatabasePassword = [this](const QString& path, const QString& oldPw,
                                      const QString& newPw) {
      rekeyed_ << path;
      // The conversion component's re-keying, done for real.
      try {
        dao::Database db = dao::Database::open(path, true, false, archive::connectString(oldPw));
        db.newPassword(oldPw, newPw);
        return true;
      } catch (const dao::DaoError&) {
        return false;
      }
    };
    store_ = std::make_unique<database::MainStore>(n);
  }
  // Assigns a new document; returns the Databases id (0 on failure).
  qint32 assign(qint32 doc) {
    qint32 databaseId = 0;
    return store_->AssignSubDatabase(doc, databaseId) ? databaseId : 0;
  }
  imaging::ImagingControl lMain_;
  QStringList rekeyed_;
  std::unique_ptr<database::MainStore> store_;
};

TEST_F(AssignTest, AnEmptyListMakesTheFirstSubDatabase) {
  const qint32 doc = addRow("Doc");
  const qint32 id = assign(doc);
  ASSERT_GT(id, 0);
  const QString path = archive::subDatabasePath(main_, id);
  EXPECT_EQ(g_sOpenSubDatabase, path);
  EXPECT_EQ(rowCount("SELECT * FROM DATABASES WHERE ID = ?1 AND DATABASE = ?2", {id, path}), 1);
  EXPECT_EQ(readPicture(path, doc), QVariant());  // the row, still empty
}

TEST_F(AssignTest, SizesDecideTheChoice) {
  const QString first = makeSub(1);
  const QString second = makeSub(2);
  growSparse(first, 700LL << 20);
  growSparse(second, 10LL << 20);
  addRow("uses 1", 0, false, QVariant(), 1);
  addRow("uses 2", 0, false, QVariant(), 2);
  EXPECT_EQ(assign(addRow("a")), 2);

  DAOImpl::DBClosePicbase();
  // The layer takes whole pages only, so the last size below the limit is
  // one page less.
  growSparse(second, kFull - 65536);
  EXPECT_EQ(assign(addRow("b")), 2);

  DAOImpl::DBClosePicbase();
  growSparse(second, kFull);
  const qint32 created = assign(addRow("c"));
  EXPECT_GT(created, 2);
  EXPECT_EQ(g_sOpenSubDatabase, archive::subDatabasePath(main_, created));
}

TEST_F(AssignTest, AnUnusedRowIsRecycledAndItsOldFileSetAside) {
  const QString first = makeSub(1);
  growSparse(first, kFull);
  addRow("uses 1", 0, false, QVariant(), 1);
  addDatabase(folder_ + "/elsewhere/Scan_3.pdb", 3);  // unused, file gone
  const QString old = archive::subDatabasePath(main_, 3);
  {
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old file");
    QFile taken(old + ".deleted");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("taken");
  }
  const qint32 before = rowCount("SELECT * FROM DATABASES");
  EXPECT_EQ(assign(addRow("Doc")), 3);
  EXPECT_EQ(rowCount("SELECT * FROM DATABASES"), before);
  EXPECT_EQ(g_sOpenSubDatabase, old);
  QFile aside(folder_ + "/Scan_3.pdb_001.deleted");
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), QByteArray("old file"));
  QFile taken(old + ".deleted");
  ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
  EXPECT_EQ(taken.readAll(), QByteArray("taken"));
  EXPECT_EQ(rowCount("SELECT * FROM DATABASES WHERE ID = 3 AND DATABASE = ?1", {old}), 1);
}

// Pictures are stored before the rows that name them: an unused row whose
// file holds a picture, or which another program is writing, may be a
// store's on its way, and is not recycled (its file is not set aside); a
// new row is added instead. So is one whose file is merely open, in another
// program (which may have just made it and not yet written its first
// picture) or as this program's own sub database. An unused row whose file
// holds none and is open nowhere is recycled.
TEST_F(AssignTest, AnUnusedRowWhosePicturesMayBeOnTheirWayIsNotRecycled) {
  const QString first = makeSub(1);
  growSparse(first, kFull);
  addRow("uses 1", 0, false, QVariant(), 1);
  const QString unused = makeSub(3);
  growSparse(unused, kFull);  // no room: only the recycling could take it
  enum class Open { Nowhere, WrittenElsewhere, OpenElsewhere, OpenHere };
  const struct {
    const char* name;
    bool picture;  // a picture no row names yet
    Open open;
    qint32 expected;
  } cases[] = {
      {"a picture on its way", true, Open::Nowhere, 4},
      {"being written", false, Open::WrittenElsewhere, 5},
      {"open in another program", false, Open::OpenElsewhere, 6},
      {"this program's open sub database", false, Open::OpenHere, 7},
      {"nothing in it", false, Open::Nowhere, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DAOImpl::DBClosePicbase();
    if (c.picture) putPicture(unused, 77, QByteArray("on its way"));
    std::optional<editingtest::HeldFile> held;
    std::optional<storetest::LockHolder> elsewhere;
    if (c.open == Open::WrittenElsewhere) {
      held.emplace(unused);
      ASSERT_TRUE(held->held());
    } else if (c.open == Open::OpenElsewhere) {
      elsewhere.emplace(unused, storetest::LockHolder::Open::Shared);
      ASSERT_TRUE(elsewhere->held());
    } else if (c.open == Open::OpenHere) {
      ASSERT_EQ(DAOImpl::DBOpenPicbase(unused, false, false, storetest::version5()), 0);
    }
    const qint32 doc = addRow(QString("Doc ") + c.name);
    daotest::ScopedLockWaitCount waits;
    const qint32 chosen = assign(doc);
    EXPECT_EQ(chosen, c.expected);
    // Looked at inside the main database's write, without waiting for
    // whoever has it.
    EXPECT_EQ(waits.begun(), 0);
    held.reset();
    elsewhere.reset();
    // A new file takes no later case's document.
    if (chosen != 3) {
      DAOImpl::DBClosePicbase();
      growSparse(archive::subDatabasePath(main_, chosen), kFull);
      addRow("uses it", 0, false, QVariant(), chosen);
    }
    if (c.expected != 3) {
      // Where it was, as it was.
      EXPECT_FALSE(QFile::exists(unused + ".deleted"));
      EXPECT_EQ(QFileInfo(unused).size(), kFull);
    } else {
      EXPECT_EQ(QFileInfo(unused + ".deleted").size(), kFull);
      EXPECT_EQ(g_sOpenSubDatabase, unused);
    }
    if (c.picture) {
      DAOImpl::DBClosePicbase();
      EXPECT_EQ(readPicture(unused, 77).toByteArray(), QByteArray("on its way"));
      dao::Database db = dao::Database::open(unused, false, false, storetest::version5());
      db.execute("DELETE FROM PICTURES WHERE ID = 77");
    }
  }
}

TEST_F(AssignTest, AnOldKeyIsChangedBeforeUse) {
  const QString first = makeSub(1);
  {
    dao::Database db = dao::Database::open(first, true, false, storetest::version5());
    db.newPassword(archive::password(archive::PasswordRole::Version5),
                   archive::password(archive::PasswordRole::Version4));
  }
  EXPECT_EQ(assign(addRow("Doc")), 1);
  EXPECT_EQ(rekeyed_, QStringList{first});
  // Already open: not re-keyed or reopened for the next document.
  dao::Recordset before = g_dbSub.openRecordset("SELECT * FROM PICTURES");
  EXPECT_EQ(assign(addRow("Next")), 1);
  EXPECT_EQ(rekeyed_.size(), 1);
  EXPECT_FALSE(before.eof());
}

TEST_F(AssignTest, AnExistingPictureRowIsKept) {
  const QString first = makeSub(1);
  const qint32 doc = addRow("Doc");
  putPicture(first, doc, QByteArray("kept"));
  EXPECT_EQ(assign(doc), 1);
  EXPECT_EQ(readPicture(first, doc).toByteArray(), QByteArray("kept"));
}

TEST_F(AssignTest, UnusableListedFilesArePassedOver) {
  TestLog log;
  // Rows are taken by their archive name beside the main database.
  const QString garbage = archive::subDatabasePath(main_, 1);
  {
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
  }
  QDir().mkpath(archive::subDatabasePath(main_, 4));
  addDatabase(garbage, 1);
  addDatabase(QVariant(), 2);
  addDatabase("Scan_1.pdb", 3);  // relative
  addDatabase(archive::subDatabasePath(main_, 4), 4);
  addDatabase(folder_ + "/../nowhere/Scan_5.pdb", 5);
  for (int i = 1; i <= 5; ++i) addRow("uses", 0, false, QVariant(), i);
  const QString good = makeSub(6);

  testsupport::MessageBoxAnswerer answerer;
  EXPECT_EQ(assign(addRow("Doc")), 6);
  EXPECT_EQ(g_sOpenSubDatabase, good);
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_TRUE(log.text().contains("Sub database '" + garbage + "' could not be opened"));
}

// A row naming another file beside the main database takes no new
// document: the file at its derived name may be a stray (here another
// archive's sub database), which the maintenance tool sets aside.
TEST_F(AssignTest, ARowNamingAnotherFileBesideTakesNoNewDocument) {
  const QString moved = folder_ + "/Scan_moved.pdb";
  archive::writeTemplate(archive::Template::Pictures, moved);
  archive::writeTemplate(archive::Template::Pictures, archive::subDatabasePath(main_, 1));
  addDatabase(moved, 1);
  addRow("uses 1", 0, false, QVariant(), 1);
  const qint32 id = assign(addRow("Doc"));
  EXPECT_GT(id, 1);
  EXPECT_EQ(g_sOpenSubDatabase, archive::subDatabasePath(main_, id));
  EXPECT_EQ(rowCount("SELECT * FROM DATABASES WHERE ID = 1 AND DATABASE = ?1", {moved}), 1);
}

TEST_F(AssignTest, AFileHeldByAnotherProcessIsPassedOver) {
  const QString first = makeSub(1);
  const QString second = makeSub(2);
  storetest::LockHolder lock(first);
  ASSERT_TRUE(lock.held());
  EXPECT_EQ(assign(addRow("Doc")), 2);
  EXPECT_EQ(g_sOpenSubDatabase, second);
}

// Within a task that meets another program's hold once (a command of the
// channel, an action of the window), a listed file another program holds is
// passed over, not the task's failure: the task still waits for the main
// database, which another program writes for a moment, and files into a new
// sub database.
TEST_F(AssignTest, ATaskPassingOverAHeldFileStillWaitsForTheMainDatabase) {
  const QString first = makeSub(1);
  const qint32 doc = addRow("Doc");
  const daotest::ScopedLockWaitBounds bounds({.readMs = 300, .writeMs = 20000});
  testsupport::OtherProgramHold sub(first, testsupport::OtherProgramHold::Hold::Exclusive);
  ASSERT_TRUE(sub.held()) << sub.output().toStdString();
  testsupport::OtherProgramHold other(main_, testsupport::OtherProgramHold::Hold::Write);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  // The looks at the held file wait a read's bound at most; a wait that
  // begins after it is the main database's, and the other program's write
  // ends then.
  std::optional<QElapsedTimer> waiting;
  bool released = false;
  dao::setLockWaitHook([&](dao::LockWaitPhase phase) {
    if (phase != dao::LockWaitPhase::Started) return;
    if (!waiting) {
      waiting.emplace().start();
    } else if (!released && waiting->elapsed() >= 300) {
      released = other.release();
    }
  });
  qint32 id = 0;
  {
    const dao::LockWaitBudget task(dao::lockWaitBounds().writeMs, dao::LockWaitNesting::Task);
    id = assign(doc);
  }
  dao::setLockWaitHook({});
  EXPECT_TRUE(released);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(g_sOpenSubDatabase, archive::subDatabasePath(main_, 2));
}

TEST_F(AssignTest, NoFileButTheArchivesOwnIsTakenOrLosesItsReadOnlyBit) {
  // A picture database of the user's outside the archive, listed, with room;
  // and a read-only text file under a sub database's name.
  const QString outside = testsupport::makeScratchDir("outside") + "/Kept.pdb";
  archive::writeTemplate(archive::Template::Pictures, outside);
  addDatabase(outside, 1);
  const QString text = archive::subDatabasePath(main_, 2);
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("notes");
  }
  addDatabase(text, 2);
  addRow("uses 1", 0, false, QVariant(), 1);
  addRow("uses 2", 0, false, QVariant(), 2);
  for (const QString& f : {outside, text}) ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0444), 0);
  const QByteArray before = bytesOf(outside);

  const qint32 id = assign(addRow("Doc"));
  EXPECT_GT(id, 2);
  EXPECT_EQ(g_sOpenSubDatabase, archive::subDatabasePath(main_, id));
  for (const QString& f : {outside, text}) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0444)) << f.toStdString();
  }
  EXPECT_EQ(bytesOf(outside), before);
  EXPECT_TRUE(rekeyed_.isEmpty());

  // The archive's own read-only sub database is one: its bit is cleared.
  DAOImpl::DBClosePicbase();
  const QString own = archive::subDatabasePath(main_, id);
  ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0444), 0);
  EXPECT_EQ(assign(addRow("Next")), id);
  EXPECT_FALSE(FileOperations::IsReadOnly(own));
}

// A new sub database whose row in the list cannot be written is taken away
// again; a file that stood under its name gets its name and bytes back.
TEST_F(AssignTest, ANewFileThatCannotBeListedIsRemoved) {
  struct Case {
    const char* name;
    const char* refused;  // the statement the list table refuses
    bool recycled;        // an unused row is reused, its old file set aside
  };
  const Case cases[] = {
      {"a new row", "INSERT", false},
      {"a recycled row", "UPDATE", true},
  };
  growSparse(makeSub(1), kFull);
  addRow("uses 1", 0, false, QVariant(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editingtest::RawSql(main_, QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
    QString old;
    if (c.recycled) {
      addDatabase(QVariant(), 2);
      old = archive::subDatabasePath(main_, 2);
      QFile f(old);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old file");
    }
    editingtest::RawSql(main_, QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON DATABASES "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(QString::fromLatin1(c.refused)));
    const QStringList before = QDir(folder_).entryList(QDir::Files);
    const qint32 rows = rowCount("SELECT * FROM DATABASES");

    testsupport::MessageBoxAnswerer answerer;
    EXPECT_EQ(assign(addRow("Doc")), 0);
    EXPECT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files), before);
    EXPECT_EQ(rowCount("SELECT * FROM DATABASES"), rows);
    if (c.recycled) {
      EXPECT_EQ(bytesOf(old), QByteArray("old file"));
    }
  }
}

// A new sub database is open before its row is listed: another program
// that finds the row, the moment it is committed, finds the file in use,
// and never takes it for an empty file to set aside and make anew.
TEST_F(AssignTest, ANewFileIsOpenBeforeItsRowIsListed) {
  growSparse(makeSub(1), kFull);
  addRow("uses 1", 0, false, QVariant(), 1);
  const QString made = archive::subDatabasePath(main_, 2);
  std::optional<bool> takenElsewhere;
  database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
    if (step != database::StoreStep::BeforeCommit || path != main_ || takenElsewhere) return;
    storetest::LockHolder other(made);
    takenElsewhere = other.held();
  });
  struct HookBack {
    ~HookBack() { database::SetStoreStepHook({}); }
  } hookBack;
  EXPECT_EQ(assign(addRow("Doc")), 2);
  ASSERT_TRUE(takenElsewhere.has_value());
  EXPECT_FALSE(*takenElsewhere);
  EXPECT_EQ(g_sOpenSubDatabase, made);
}

// The file of an unused row, proved to be open nowhere, is kept open
// exclusively until the choice is written: no other program opens it
// between the look and its setting aside, nor before the row is taken.
TEST_F(AssignTest, ARecycledRowsOldFileStaysHeldUntilTheChoiceIsWritten) {
  growSparse(makeSub(1), kFull);
  addRow("uses 1", 0, false, QVariant(), 1);
  const QString unused = makeSub(2);
  growSparse(unused, kFull);  // no room: only the recycling takes it
  std::optional<bool> openedElsewhere;
  database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
    if (step != database::StoreStep::BeforeCommit || path != main_ || openedElsewhere) return;
    storetest::LockHolder other(unused + ".deleted", storetest::LockHolder::Open::Shared);
    openedElsewhere = other.held();
  });
  struct HookBack {
    ~HookBack() { database::SetStoreStepHook({}); }
  } hookBack;
  EXPECT_EQ(assign(addRow("Doc")), 2);
  ASSERT_TRUE(openedElsewhere.has_value());
  EXPECT_FALSE(*openedElsewhere);
  EXPECT_EQ(QFileInfo(unused + ".deleted").size(), kFull);
  EXPECT_EQ(g_sOpenSubDatabase, unused);
}

// A recycled row was listed all along: another program may open the new
// file under it before this one has stored the row. When the row then
// cannot be stored, that file stays where the row says, and the file set
// aside for it stays aside.
TEST_F(AssignTest, ANewFileAnotherProgramOpenedMeanwhileStaysWhenItsRowFails) {
  growSparse(makeSub(1), kFull);
  addRow("uses 1", 0, false, QVariant(), 1);
  addDatabase(QVariant(), 2);
  const QString made = archive::subDatabasePath(main_, 2);
  {
    QFile old(made);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old file");
  }
  std::optional<storetest::LockHolder> other;
  database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
    if (step != database::StoreStep::BeforeCommit || path != main_ || other) return;
    other.emplace(made, storetest::LockHolder::Open::Shared);
    throw dao::DaoError::make(3026);  // the disk is full
  });
  struct HookBack {
    ~HookBack() { database::SetStoreStepHook({}); }
  } hookBack;
  testsupport::MessageBoxAnswerer answerer;
  EXPECT_EQ(assign(addRow("Doc")), 0);
  ASSERT_TRUE(other.has_value());
  ASSERT_TRUE(other->held());
  EXPECT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(archive::isPictureDatabase(made));
  EXPECT_EQ(bytesOf(made + ".deleted"), QByteArray("old file"));
}

}  // namespace
