// Compaction and repair of a whole archive: real archives from the
// templates, the real resource library's worker, real message boxes.

#include "database/compact_all.h"

#include <QApplication>
#include <algorithm>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "database/compact_test_archive.h"
#include "database/file_replacement.h"
#include "foundations/file_operations.h"
#include "foundations/frm_progress.h"
#include "foundations/private_temp.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/sys_info.h"
#include "foundations/test_colour_log.h"
#include "foundations/test_log.h"
#include "platform/files/library_loader.h"
#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::MessageBoxAnswerer;

// A file that is missing or cannot be opened gives an empty array, the same as an empty file, so
// two results also compare equal when both files are gone.
QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where the run keeps its safety copy: the process's own folder.
QString safetyCopy() { return PrivateTemp::Folder() + "/PICBCK.$$$"; }

// stat follows a link to its target. The mask drops the file type and keeps the permission bits,
// so the result compares directly with a value such as 0444; 0 means that stat failed.
mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Plays the main window for the operation: the hooks write what they were asked into calls, and db
// stands for the open session. The tests then read the order of the steps from calls and the
// outcome from the boxes, the log and the files.
class CompactAll : public ::testing::Test {
 protected:
  // The hooks hold this, so they are valid only while the fixture lives; TearDown takes them out
  // again.
  void SetUp() override {
    User::CompactRepairHooks h;
    // The argument goes into the entry, so "load 0" (no picture) and a load of a real document can
    // be told apart in calls. Booleans appear as 1 and 0.
    h.loadPicture = [this](std::int32_t id) { calls << QString("load %1").arg(id); };
    h.showViewer = [this](bool v) { calls << QString("viewer %1").arg(v); };
    h.closePicbase = [this] { calls << "closePicbase"; };
    // The operation asks for the session more than once: to read the Databases rows, to find the
    // first document, and at the end to decide whether the archive has to be opened again.
    h.mainDatabase = [this] { return db; };
    // The files must be free before the worker gets them. Putting an empty handle in db makes
    // isOpen() false, which is the condition on which closing() calls initialise.
    h.deinitialise = [this] {
      calls << "deinitialise";
      db.close();
      db = dao::Database();
    };
    // Runs only when the session is closed at the end of the run. A run that fails before
    // deinitialise leaves db open, and then no "initialise" entry appears.
    h.initialise = [this](const QString& path) {
      calls << "initialise " + path;
      db = dao::Database::open(path, false, false, testarchive::connect());
    };
    h.setOccupied = [this](bool occupied, bool focus) {
      calls << QString("occupied %1 %2").arg(occupied).arg(focus);
    };
    // The hook is installed once, while tests set the freeBytes member later or change it between
    // runs, so the member is looked up at each call. Left empty, it falls back to the real
    // measurement.
    h.freeBytes = [this](const QString& folder) {
      return freeBytes ? freeBytes(folder) : SysInfo::GetDiskFreeBytes(folder);
    };
    // Called after the worker ended but before the result is checked and put in place, so a test
    // can interfere at exactly that point.
    h.workerFinished = [this](const QString& path) {
      if (afterWorker) afterWorker(path);
    };
    User::SetCompactRepairHooks(h);
  }
  void TearDown() override {
    db.close();
    g_sOpenDatabase.clear();
    // Empty hooks replace the ones that captured this; a later call through the old ones would
    // reach a destroyed fixture.
    User::SetCompactRepairHooks({});
  }

  testarchive::Archive makeArchive(int subs = 3, int pages = 30) {
    testarchive::Archive a = testarchive::make(testsupport::makeScratchDir("archive"), subs, pages, 100, 7);
    openMain(a.mainPath);
    return a;
  }
  // The global path and db must name the same archive: the operation takes the main file from
  // g_sOpenDatabase but reads the list of sub databases through the mainDatabase hook.
  void openMain(const QString& path) {
    g_sOpenDatabase = path;
    db = dao::Database::open(path, false, false, testarchive::connect());
  }
  // Runs the operation, answering the prompt with `answer` and every later
  // box with OK.
  QList<testsupport::MessageBoxRecord> run(std::int16_t mode,
                                           QMessageBox::StandardButton answer = QMessageBox::Yes) {
    // Must exist before the call, because the boxes open inside it and the call returns only after
    // they are answered. boxes() lists them in the order shown, so index 0 is the prompt.
    MessageBoxAnswerer answerer({answer, QMessageBox::NoButton});
    User::CompactRepairDatabases(mode);
    return answerer.boxes();
  }
  // The archive checked with the session closed, then opened again.
  std::string checked(const testarchive::Archive& a) {
    // The files are examined without an open session on them. An empty result means that no
    // problem was found, which is why the tests compare it with "".
    db.close();
    const QStringList problems = testarchive::check(a);
    openMain(a.mainPath);
    return problems.join("\n").toStdString();
  }
  // Counts files put in place for both modes, since a repaired file is logged with the same
  // "compacted successfully" ending.
  int successLines(const ColourLog& log) const {
    int n = 0;
    for (const auto& line : log.lines())
      if (line.first.endsWith(" compacted successfully") && line.second == LOG_INFO) ++n;
    return n;
  }

  dao::Database db;
  QStringList calls;
  // Stands in for the free space of the temporary folder; -1 means unknown, and then files are
  // taken without a space check.
  std::function<std::int64_t(const QString&)> freeBytes;
  std::function<void(const QString&)> afterWorker;
};

TEST_F(CompactAll, CompactThenRepairKeepEveryPageAndReopenTheArchive) {
  const testarchive::Archive a = makeArchive();
  // Checks the archive before the first run, so that a problem found later comes from the run and
  // not from the way the archive was made.
  ASSERT_EQ(checked(a), "");
  // Both modes use the same archive, so the repair works on files that the compaction has just
  // replaced.
  for (const std::int16_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    calls.clear();
    ColourLog log;
    const auto boxes = run(mode);
    // The prompt and the final box. A file that failed or was skipped for lack of space would add
    // a box of its own.
    ASSERT_EQ(boxes.size(), 2);
    if (mode == 0) {
      EXPECT_EQ(boxes[0].text,
                "Are you sure you want to compact the database, compacting \r\ncan take several "
                "minutes to several hours, depending on the speed\r\nof your system and the size of "
                "the database.\r\rCompact database?");
      EXPECT_EQ(boxes[0].title, "Compact?");
      EXPECT_EQ(boxes[1].text, "Done compacting 'Archive.dat' and sub databases.");
      EXPECT_EQ(boxes[1].title, "Done compacting...");
    } else {
      EXPECT_TRUE(boxes[0].text.endsWith("database.\r\rRepair database?"));
      EXPECT_EQ(boxes[0].title, "Repair?");
      EXPECT_EQ(boxes[1].text, "Done repairing 'Archive.dat' and sub databases. No errors have been detected.");
    }
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
    const QString action = mode == 0 ? "Compact" : "Repair";
    for (const QString& f : a.subPaths + QStringList{a.mainPath})
      EXPECT_TRUE(log.has(action + ": " + f + " compacted successfully", LOG_INFO)) << f.toStdString();
    EXPECT_EQ(checked(a), "");
    // The first document is shown before the session closes; the session is
    // open again at the end.
    EXPECT_EQ(calls.mid(0, 4), (QStringList{"load 0", "viewer 0", "closePicbase", "occupied 1 1"}));
    // The document is the first row that processAll finds among the Folders that are not folders;
    // in this archive its ID is 2.
    EXPECT_TRUE(calls.contains("load 2"));
    EXPECT_TRUE(calls.contains("initialise " + a.mainPath));
    // closing() reports idle and shows the viewer after the final box, so these two calls end the
    // list whatever happened before.
    EXPECT_EQ(calls.mid(calls.size() - 2), (QStringList{"occupied 0 1", "viewer 1"}));
    EXPECT_TRUE(db.isOpen());
    EXPECT_FALSE(QFileInfo::exists(safetyCopy()));
    // Hidden and System widen the filter to dot files and dangling links, which a plain Files
    // listing would pass over.
    EXPECT_TRUE(QDir(a.folder).entryList({"*.$$$"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    // Override cursors form a stack; a null pointer shows that the wait cursor set after the
    // prompt was taken off again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(CompactAll, NoLeavesEverythingUntouchedAndTheExistenceCheckComesFirst) {
  const testarchive::Archive a = makeArchive(1, 5);
  const QByteArray main = bytesOf(a.mainPath);
  auto boxes = run(0, QMessageBox::No);
  ASSERT_EQ(boxes.size(), 1);
  // The first hook is called only after Yes, so an empty list proves that the run did not start.
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(bytesOf(a.mainPath), main);
  // Any other mode ends quietly after the existence check.
  EXPECT_TRUE(run(2).isEmpty());
  EXPECT_TRUE(calls.isEmpty());
  // A missing main database: box 719 for every mode, even an unknown one.
  for (const std::int16_t mode : {0, 1, 7}) {
    // Only the global path changes, while db stays open on the real archive: the existence check
    // looks at the path alone.
    g_sOpenDatabase = a.folder + "/Gone.dat";
    boxes = run(mode);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "The database '" + a.folder +
                                 "/Gone.dat' does not exist. Please select a valid database.");
    EXPECT_EQ(boxes[0].title, "Invalid database...");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  }
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(CompactAll, WithoutSubDatabasesOnlyTheMainFileRunsZeroOfOneThenOneOfOne) {
  const testarchive::Archive a = makeArchive(1, 3);
  // The row stays in the Databases table, so this goes through the isFile test in subDatabaseFile,
  // which drops the entry without a log line.
  QFile::remove(a.subPaths[0]);  // a listed file that is missing is left out silently
  QStringList captions;
  // With an interval of 0 the timer fires whenever an event loop is idle, including the nested
  // loop that waits for the worker, so the window can be watched while run() blocks.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<frmProgress*>(w); p && p->isVisible()) {
        // Many ticks see the same caption; only a change is stored, which leaves one entry for
        // each step.
        if (captions.isEmpty() || captions.last() != p->lblProgress[0]->text())
          captions << p->lblProgress[0]->text();
        EXPECT_TRUE(p->cbCancel->isEnabled());
      }
  });
  watch.start(0);
  ColourLog log;
  const auto boxes = run(0);
  watch.stop();
  EXPECT_EQ(captions, (QStringList{"Progress: 0 of 1", "Progress: 1 of 1"}));
  EXPECT_EQ(successLines(log), 1);
  // The single line is the main file's success: the missing sub database adds neither an error nor
  // a warning.
  EXPECT_EQ(log.lines().size(), 1);
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
}

TEST_F(CompactAll, FreeSpaceOfExactlyTheLengthAndFiftyMegabytesIsEnoughOneByteLessSkips) {
  const testarchive::Archive a = makeArchive(1, 5);
  // The drive named is the file system of the temporary folder.
  QString drive = QStorageInfo(FileOperations::GetTempDir()).rootPath();
  // rootPath() ends in a slash only for the root itself, while the expected texts name the drive
  // with one.
  if (!drive.endsWith('/')) drive += '/';
  struct Case {
    std::int64_t spare;  // free bytes beyond the file's length; -1: unknown
    int successes;
    QString line;
  };
  // A file is skipped when free - 52428800 < length. With length + 52428800 bytes free both sides
  // are equal and it is taken; with one byte less, length - 1 < length holds and it is skipped.
  // The gap of 1 byte divided twice by 1024 gives the "0 more MB" of the box.
  const QList<Case> cases = {
      {52428800, 2, ""},
      {52428799, 1,
       "Not enough free disc space on drive " + drive + " to Compact " + a.subPaths[0]},
      {-1, 2, "Unable to determine free disk space on drive " + drive + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spare);
    if (!db.isOpen()) openMain(a.mainPath);
    // Measured again for each case, because the limit depends on the current length of the file.
    const std::int64_t length = QFileInfo(a.subPaths[0]).size();  // shrinks once compacted
    // Only sub databases are measured. The main file joins the list without a space check, so it
    // still gives one success when the sub database is skipped.
    freeBytes = [&](const QString& folder) {
      EXPECT_EQ(folder, FileOperations::GetTempDir());
      return c.spare < 0 ? std::int64_t(-1) : length + c.spare;
    };
    ColourLog log;
    const auto boxes = run(0);
    EXPECT_EQ(successLines(log), c.successes);
    if (!c.line.isEmpty()) {
      EXPECT_TRUE(log.has(c.line, LOG_ERROR));
    }
    if (c.successes == 1) {
      // The prompt, the space warning from building the list, and the final box.
      ASSERT_EQ(boxes.size(), 3);
      EXPECT_EQ(boxes[1].text,
                "There is not enough free disk space on drive " + drive +
                    ". Free at least 0 more MB \r\non this drive to compact this file.");
      EXPECT_EQ(boxes[1].title, "Not enough free disk space...");
      EXPECT_EQ(boxes[2].icon, QMessageBox::Information);  // a skipped file is no failure
    } else {
      EXPECT_EQ(boxes.size(), 2);
    }
  }
}

TEST_F(CompactAll, AFailingFileIsKeptAsItWasAndNamedInItsBox) {
  // Each case spoils one sub database file or its surroundings; that file
  // stays byte for byte, the others are processed, the final box warns.
  struct Case {
    const char* name;
    std::int16_t mode;
    std::function<void(const testarchive::Archive&)> spoil;
    QString line;  // with %1 for the action, %2 for the path
    // Three sub databases and the main file make four; one spoilt file leaves three.
    int successes = 3;
  };
  // The four cases leave processFile at different points: the worker's state, the opening of the
  // result, the copy before a repair, and the replacement of the original. In the last one a
  // folder occupies the name of the temporary replacement, so nothing can be written there.
  const QList<Case> cases = {
      {"damaged file, worker error", 0,
       [](const testarchive::Archive& a) {
         // The length and the first 4096 bytes stay as they are; the rest is overwritten, so the
         // damage shows up only when the worker reads the file.
         QFile f(a.subPaths[1]);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.seek(4096);
         f.write(QByteArray(int(f.size()) - 4096, '\x5a'));
       },
       "%1: an error occured compacting/repairing the database"},
      {"repaired copy that does not open with the password", 1,
       [](const testarchive::Archive& a) {
         // The second argument opens the file exclusively for the password change. Afterwards the
         // file needs the Version4 password, while processFile opens its result with the Version5
         // one and is refused.
         dao::Database d = dao::Database::open(a.subPaths[1], true, false, testarchive::connect());
         d.newPassword(archive::password(archive::PasswordRole::Version5),
                       archive::password(archive::PasswordRole::Version4));
       },
       QString("%1: an error occured opening the database, ")},
      {"repair copy that cannot be made", 1,
       [this](const testarchive::Archive&) {
         // A folder at the safety copy's name once the run has chosen it.
         freeBytes = [](const QString&) {
           QDir().mkpath(safetyCopy());
           return std::int64_t(-1);
         };
       },
       "%1: Unable to compact %2", 0},  // the copy fails for every file
      {"replacement that cannot be written beside the file", 0,
       [](const testarchive::Archive& a) { QDir().mkpath(archive::ReplacementTempPath(a.subPaths[1])); },
       "%1: Unable to compact %2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testarchive::Archive a = makeArchive(3, 12);
    c.spoil(a);
    // Read after the spoiling, because the promise is to keep the file as the run found it,
    // damaged or not.
    const QByteArray spoilt = bytesOf(a.subPaths[1]);
    const QString action = c.mode == 0 ? "Compact" : "Repair";
    ColourLog log;
    const auto boxes = run(c.mode);
    // Both values go in with one call, so a percent sign in the path is not taken for a marker.
    // The log is compared by its start, since the opening error goes on with a description and a
    // number.
    const QString line = QString(c.line).arg(action, a.subPaths[1]);
    bool found = false;
    for (const auto& l : log.lines())
      found = found || (l.first.startsWith(line) && l.second == LOG_ERROR &&
                        (!c.line.contains("opening") || l.first.endsWith(" (3031): restoring...")));
    EXPECT_TRUE(found) << line.toStdString();
    EXPECT_EQ(bytesOf(a.subPaths[1]), spoilt);
    // Otherwise the folder of the copy case would be made again in the next case.
    freeBytes = nullptr;
    const QString copy = safetyCopy();
    QDir(copy).removeRecursively();
    QDir(archive::ReplacementTempPath(a.subPaths[1])).removeRecursively();
    // At least the prompt, one failure and the final box. When the copy fails for all four files
    // there are six.
    ASSERT_GE(boxes.size(), 3);
    const QString start = c.mode == 0 ? "Unable to compact the (sub) database 'Archive_2.pdb'."
                                      : "Unable to repair the (sub) database 'Archive_2.pdb'.";
    int named = 0;
    for (const auto& box : boxes) {
      if (!box.text.startsWith(start)) continue;
      ++named;
      EXPECT_EQ(box.title, c.mode == 0 ? "Error compacting..." : "Error repairing...");
      EXPECT_EQ(box.icon, QMessageBox::Warning);
    }
    // Other files may have boxes of their own, as in the copy case, but this one must be named
    // exactly once.
    EXPECT_EQ(named, 1);
    EXPECT_EQ(boxes.last().icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.last().text, c.mode == 0
                                     ? "Done compacting 'Archive.dat' and sub databases. Not all files "
                                       "were compacted successfully!"
                                     : "Done repairing 'Archive.dat' and sub databases. Not all files "
                                       "could be repaired!");
    EXPECT_EQ(successLines(log), c.successes);
    EXPECT_FALSE(QFile::exists(copy));
    // The next case builds a new archive and opens it in the same handle.
    db.close();
  }
}

TEST_F(CompactAll, AFileChangedByAnotherProgramMeanwhileIsNotReplaced) {
  const testarchive::Archive a = makeArchive(2, 10);
  // The stamp of the original was taken before the worker started, so a change made here falls
  // between the stamp and the replacement that compares against it.
  afterWorker = [&](const QString& path) {
    if (path != a.subPaths[0]) return;
    // The first entry leaves the access time alone and the second sets a different modification
    // time. The content stays the same, so only the stamp can give the change away.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
  };
  const QByteArray original = bytesOf(a.subPaths[0]);
  ColourLog log;
  const auto boxes = run(0);
  // The file kept its old bytes although a good compacted result was ready.
  EXPECT_EQ(bytesOf(a.subPaths[0]), original);
  EXPECT_TRUE(log.has("Compact: Unable to compact " + a.subPaths[0], LOG_ERROR));
  // The second sub database and the main file; one refused replacement does not stop the run.
  EXPECT_EQ(successLines(log), 2);
  ASSERT_EQ(boxes.size(), 3);
  EXPECT_TRUE(boxes[1].text.contains("'Archive_1.pdb'"));
}

TEST_F(CompactAll, HostileListEntriesAndLinksAreNeitherFollowedNorRewritten) {
  const testarchive::Archive a = makeArchive(2, 10);
  const QString outside = testsupport::makeScratchDir("outside");
  const QString victim = outside + "/victim.pdb";
  QFile::copy(a.subPaths[1], victim);
  const QByteArray victimBytes = bytesOf(victim);
  QDir().mkpath(a.folder + "/Folder.pdb");
  // Rows with no name, a bare name, a detour through "..", a folder and the main database itself.
  // None may add a file: folders and the main database are rejected in subDatabaseFile, and a
  // second way to a listed file is caught by its canonical path.
  for (const QVariant& entry : {QVariant(), QVariant("Archive_1.pdb"),
                                QVariant(a.folder + "/../" + QFileInfo(a.folder).fileName() + "/Archive_1.pdb"),
                                QVariant(a.folder + "/Folder.pdb"), QVariant(a.mainPath)})
    db.execute("INSERT INTO Databases (Database) VALUES (?1)", {entry});
  // Leftovers of an interrupted run, and links where the run writes or
  // where another user could plant one.
  const QString shared = FileOperations::GetTempDir() + "/PICBCK.$$$";
  QFile::link(victim, shared);
  // Writing through this link would overwrite the victim; removeEntry unlinks the name itself and
  // leaves the target.
  QFile::link(victim, safetyCopy());
  QFile::link(victim, archive::ReplacementTempPath(a.subPaths[0]));
  {
    // Stands for a replacement that was cut off halfway. It is cleared before the work starts, so
    // it can neither block the new replacement nor be taken for a finished one.
    QFile leftover(archive::ReplacementTempPath(a.mainPath));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a file");
  }
  ColourLog log;
  // Repair is the harder mode here, since it first copies the original onto the safety copy's
  // name, where the link was planted.
  const auto boxes = run(1);
  EXPECT_EQ(successLines(log), 3);  // two sub databases and the main one, each once
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
  EXPECT_EQ(bytesOf(victim), victimBytes);
  EXPECT_TRUE(QDir(a.folder).entryList({"*.$$$"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
  // exists() follows links and is false for a dangling one, so the name is also asked whether it
  // is a link.
  EXPECT_FALSE(QFileInfo(safetyCopy()).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(safetyCopy()));
  EXPECT_EQ(QFileInfo(shared).symLinkTarget(), victim);  // not ours: left alone
  EXPECT_EQ(checked(a), "");
}

TEST_F(CompactAll, OnlyTheArchivesOwnSubDatabasesAreTakenAndNoOtherFileLosesItsReadOnlyBit) {
  const testarchive::Archive a = makeArchive(2, 10);
  const QString outside = testsupport::makeScratchDir("outside");
  // A picture database of the user's elsewhere, and a text file beside the
  // archive under a sub database's name: both read-only, both listed.
  const QString foreign = outside + "/Kept.pdb";
  ASSERT_TRUE(QFile::copy(a.subPaths[1], foreign));
  db.execute("INSERT INTO Databases (Database) VALUES (?1)", {foreign});
  // The ID is fixed in advance because the file's name is derived from it, and the file has to
  // exist under that name before the row refers to it.
  const qint32 textId = testarchive::lastId(db, "Databases") + 1;
  const QString text = archive::subDatabasePath(a.mainPath, textId);
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("notes, not a database");
  }
  db.execute("INSERT INTO Databases (ID, Database) VALUES (?1, ?2)", {textId, text});
  // One of the archive's own sub databases, read-only: its bit is cleared.
  for (const QString& f : {foreign, text, a.subPaths[0]})
    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0444), 0);
  const QByteArray foreignBytes = bytesOf(foreign);
  const QByteArray textBytes = bytesOf(text);

  ColourLog log;
  const auto boxes = run(0);
  EXPECT_EQ(modeOf(foreign), mode_t(0444));
  EXPECT_EQ(modeOf(text), mode_t(0444));
  EXPECT_EQ(bytesOf(foreign), foreignBytes);
  EXPECT_EQ(bytesOf(text), textBytes);
  // The name fits, so the file gets as far as the read-only test; not being a picture database, it
  // keeps its attribute and is logged and left out.
  EXPECT_TRUE(log.has("Readonly file " + text, LOG_ERROR));
  EXPECT_FALSE(FileOperations::IsReadOnly(a.subPaths[0]));
  EXPECT_TRUE(log.has("Compact: " + a.subPaths[0] + " compacted successfully", LOG_INFO));
  // Two sub databases of the archive and the main file.
  EXPECT_EQ(successLines(log), 3);
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
  EXPECT_EQ(checked(a), "");
}

// A row that keeps its own file beside the main database has that file
// compacted; a stray at the row's derived name (another archive's sub
// database) is neither compacted nor changed.
TEST_F(CompactAll, ARowKeepingItsFileHasThatFileCompactedAndTheStrayLeftAlone) {
  testarchive::Archive a = makeArchive(2, 10);
  const QString kept = a.folder + "/Archive_x.pdb";
  const QString stray = a.subPaths[1];
  ASSERT_TRUE(QFile::rename(stray, kept));
  // The stray is a readable picture database, so nothing but the choice made from the row keeps it
  // out of the run.
  ASSERT_TRUE(QFile::copy(a.subPaths[0], stray));
  db.execute("UPDATE Databases SET Database = ?1 WHERE Database = ?2", {kept, stray});
  const QByteArray strayBytes = bytesOf(stray);
  ColourLog log;
  const auto boxes = run(0);
  EXPECT_TRUE(log.has("Compact: " + kept + " compacted successfully", LOG_INFO));
  EXPECT_FALSE(log.has("Compact: " + stray + " compacted successfully", LOG_INFO));
  // The first sub database, the kept file and the main file; the stray would have made it four.
  EXPECT_EQ(successLines(log), 3);
  EXPECT_EQ(bytesOf(stray), strayBytes);
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
  EXPECT_EQ(checked(a), "");
}

TEST_F(CompactAll, AnArchiveReachedThroughALinkIsCompactedWhereItLiesAndTheLinkStays) {
  const testarchive::Archive a = makeArchive(1, 12);
  db.close();
  const QString elsewhere = testsupport::makeScratchDir("seen");
  const QString link = elsewhere + "/Archive.dat";
  ASSERT_TRUE(QFile::link(a.mainPath, link));
  // The sub database is reached the same way, beside the link.
  ASSERT_TRUE(QFile::link(a.subPaths[0], archive::subDatabasePath(link, 1)));
  // A replacement is renamed over the original, which gives the path a new inode. Comparing inodes
  // therefore shows a replacement even where the content would look alike.
  const std::uint64_t mainInode = archive::StampOf(a.mainPath)->inode;
  const std::uint64_t subInode = archive::StampOf(a.subPaths[0])->inode;
  openMain(link);
  ColourLog log;
  const auto boxes = run(0);
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[1].text, "Done compacting 'Archive.dat' and sub databases.");
  EXPECT_EQ(successLines(log), 2);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo(archive::subDatabasePath(link, 1)).isSymLink());
  // The real files were replaced by their compacted versions.
  EXPECT_NE(archive::StampOf(a.mainPath)->inode, mainInode);
  EXPECT_NE(archive::StampOf(a.subPaths[0])->inode, subInode);
  // The temporary replacement belongs beside the real file, so the folder with the links must hold
  // no trace of one.
  EXPECT_TRUE(QDir(elsewhere).entryList({"*.$$$"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
  db.close();
  EXPECT_EQ(testarchive::check(a).join("\n").toStdString(), "");
}

TEST_F(CompactAll, CancelStopsBetweenFilesAndTheBoxSaysWhatWasDone) {
  const testarchive::Archive a = makeArchive(3, 12);
  QList<QByteArray> before;
  for (const QString& f : a.subPaths) before << bytesOf(f);
  const std::uint64_t mainInode = archive::StampOf(a.mainPath)->inode;
  int finished = 0;
  // Clicks Cancel during the first file only. That file has been through the worker and is still
  // checked and put in place; the loop reads the flag before it starts the second.
  afterWorker = [&](const QString&) {
    if (++finished != 1) return;
    // The window belongs to the run and is not handed out, so it is looked for among the visible
    // top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<frmProgress*>(w); p && p->isVisible()) p->cbCancel->click();
  };
  ColourLog log;
  const auto boxes = run(0);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(successLines(log), 1);
  EXPECT_TRUE(log.has("Compact: " + a.subPaths[0] + " compacted successfully", LOG_INFO));
  // Starts at 1 because the first sub database was compacted and may differ.
  for (int i = 1; i < a.subPaths.size(); ++i) EXPECT_EQ(bytesOf(a.subPaths[i]), before[i]) << i;
  EXPECT_EQ(archive::StampOf(a.mainPath)->inode, mainInode);  // never replaced
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[1].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[1].title, "Done compacting...");
  // The main file comes last in the list, after the sub databases in order of ID, and so it is
  // also last among those not compacted.
  EXPECT_EQ(boxes[1].text,
            "Compacting 'Archive.dat' and sub databases was cancelled.\r\n"
            "Compacted: Archive_1.pdb\r\nNot compacted: Archive_2.pdb, Archive_3.pdb, Archive.dat");
  // The closing steps ran: the archive is open again, the program idle.
  EXPECT_TRUE(calls.contains("initialise " + a.mainPath));
  EXPECT_EQ(calls.mid(calls.size() - 2), (QStringList{"occupied 0 1", "viewer 1"}));
  EXPECT_TRUE(db.isOpen());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(QFileInfo::exists(safetyCopy()));
  EXPECT_EQ(checked(a), "");
}

TEST_F(CompactAll, ALockedSubDatabaseIsLoggedAndLeftOut) {
  const testarchive::Archive a = makeArchive(2, 6);
  // The exclusive handle makes the file count as locked. Locked and read-only files share one
  // branch and one log text, hence "Readonly file" below.
  dao::Database holder = dao::Database::open(a.subPaths[0], true, false, testarchive::connect());
  ColourLog log;
  const auto boxes = run(0);
  holder.close();
  EXPECT_TRUE(log.has("Readonly file " + a.subPaths[0], LOG_ERROR));
  EXPECT_EQ(successLines(log), 2);
  ASSERT_EQ(boxes.size(), 2);
  // A file left out while the list is built does not count as a failure, so the final box stays an
  // information box.
  EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
}

TEST_F(CompactAll, AnUnexpectedErrorIsLoggedShownAndTheClosingStepsRun) {
  // A sub database file posing as the main database has no Databases table.
  const testarchive::Archive a = makeArchive(1, 3);
  db.close();
  openMain(a.subPaths[0]);
  ColourLog log;
  const auto boxes = run(0);
  // The prompt, the error and the final box, which warns because an unexpected error clears the
  // overall result.
  ASSERT_EQ(boxes.size(), 3);
  EXPECT_EQ(boxes[1].title, "Error...");
  EXPECT_TRUE(boxes[1].text.endsWith("Code: 3078"));
  EXPECT_EQ(boxes[2].icon, QMessageBox::Warning);
  ASSERT_FALSE(log.lines().isEmpty());
  EXPECT_TRUE(log.lines().last().first.endsWith(" (3078)"));
  // The query fails before deinitialise, so the session is still open and need not be opened
  // again; the program is nevertheless set back to idle.
  EXPECT_EQ(calls.mid(calls.size() - 2), (QStringList{"occupied 0 1", "viewer 1"}));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CompactAll, TheWorkersLogIsSwitchedOnOnlyAboveLevelOne) {
  const testarchive::Archive a = makeArchive(1, 3);
  for (const std::uint8_t level : {1, 2}) {
    if (!db.isOpen()) openMain(a.mainPath);
    TestLog log(level);
    run(0);
    // The operation writes no such text itself; it comes from the worker, which is given the log
    // file only when the level is above 1.
    EXPECT_EQ(log.text().contains("Compact: Executing thread"), level == 2);
  }
}

TEST_F(CompactAll, AnArchiveOnAnotherFileSystemThanTheTemporaryFolder) {
  // A rename cannot cross file systems, so the result has to be copied beside the archive before
  // it can take the original's place. The test needs the two folders on different systems to
  // exercise that.
  QTemporaryDir shm("/dev/shm/sortavo-compact-XXXXXX");
  struct statfs archiveFs {}, tempFs {};
  if (!shm.isValid() || ::statfs("/dev/shm", &archiveFs) != 0 ||
      ::statfs(QFile::encodeName(FileOperations::GetTempDir()).constData(), &tempFs) != 0 ||
      archiveFs.f_type == tempFs.f_type)
    GTEST_SKIP() << "no second file system";
  const testarchive::Archive a = testarchive::make(shm.path() + "/archive", 2, 12, 64, 3);
  openMain(a.mainPath);
  for (const std::int16_t mode : {0, 1}) {
    ColourLog log;
    const auto boxes = run(mode);
    EXPECT_EQ(successLines(log), 3);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
  }
  EXPECT_EQ(checked(a), "");
  EXPECT_TRUE(QDir(a.folder).entryList({"*.$$$"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
  // The scratch folder is deleted when shm goes out of scope, which is before TearDown, so the
  // session must let go of its file here.
  db.close();
}

// Run as a user who may read the archive but not write its folder.
TEST_F(CompactAll, DISABLED_DroppedUserChild) {
  // Set before the temporary folder is used, since the dropped user needs one that it may write
  // to.
  qputenv("TMPDIR", qgetenv("SORTAVO_SHARED_TEMP"));
  // The group goes first: once the user ID is dropped, the process no longer has the right to
  // change its group.
  ASSERT_EQ(::setgid(65534), 0);
  ASSERT_EQ(::setuid(65534), 0);
  const QString mainPath = qEnvironmentVariable("SORTAVO_ARCHIVE");
  g_sOpenDatabase = mainPath;
  // Opened read-only, the only way left to a user without write access.
  db = dao::Database::open(mainPath, false, true, testarchive::connect());
  ColourLog log;
  const auto boxes = run(0);
  // The sub databases are left out as read-only while the list is built. The main file has no such
  // test, so it goes through the worker and fails only when it is to be replaced.
  EXPECT_EQ(successLines(log), 0);
  ASSERT_GE(boxes.size(), 3);
  // The main file's checked copy cannot be put beside it: kept, named.
  EXPECT_TRUE(log.has("Compact: Unable to compact " + mainPath, LOG_ERROR));
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const auto& box) {
    return box.text.startsWith("Unable to compact the (sub) database 'Archive.dat'.");
  }));
  EXPECT_EQ(boxes.last().icon, QMessageBox::Warning);
  // The parent sees nothing but the output of the child, and searches it for lines with this
  // prefix.
  for (const auto& line : log.lines()) std::printf("child log: %s\n", qPrintable(line.first));
}

TEST_F(CompactAll, AnArchiveFolderTheUserMayNotWriteLosesNothing) {
  // Only root may switch to another user, which the child does in its first steps.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  const testarchive::Archive a = testarchive::make(testsupport::makeScratchDir("readonly"), 2, 8, 64, 5);
  const QString shared = testsupport::makeScratchDir("shared-temp");
  // The child's program folder lies beside the archive, with the library the
  // compaction loads: the folder the tests were built in may be closed to
  // the dropped user (a checkout inside a private folder).
  const QString program = testsupport::makeScratchDir("program");
  // The way in stays open, up to the test's own folder (never above it).
  for (QString dir : {a.folder, program}) {
    // Climbs from the folder to the test's own root, that one included. The bits are added with
    // OR: 0700 becomes 0755, which lets others enter and read but not write.
    for (; dir.startsWith(testsupport::processRoot()); dir = QFileInfo(dir).path()) {
      struct stat st {};
      if (::stat(QFile::encodeName(dir).constData(), &st) == 0)
        ::chmod(QFile::encodeName(dir).constData(), (st.st_mode & 07777) | 0755);
      if (dir == testsupport::processRoot()) break;
    }
  }
  ::chmod(QFile::encodeName(shared).constData(), 01777);
  QStringList files = a.subPaths;
  files << a.mainPath;
  // Taken in the parent, so the comparison after the child has ended does not depend on what the
  // child reports.
  QList<QByteArray> before;
  for (const QString& f : files) before << bytesOf(f);
  // The child is a separate process and learns the archive and its temporary folder through the
  // environment.
  qputenv("SORTAVO_ARCHIVE", QFile::encodeName(a.mainPath));
  qputenv("SORTAVO_SHARED_TEMP", QFile::encodeName(shared));
  // Names the disabled test explicitly, as the DISABLED_ prefix keeps it out of ordinary runs,
  // where it would drop the rights of the whole test process.
  const testsupport::ChildResult child = testsupport::runChildTestInProgramFolder(
      "CompactAll.DISABLED_DroppedUserChild", program,
      {{LoadedLibrary::resolve(QStringLiteral("trov5wui.dll")), QStringLiteral("libtrov5wui.so")}},
      60000);
  // Removed again so that processes started by later tests do not inherit them.
  qunsetenv("SORTAVO_ARCHIVE");
  qunsetenv("SORTAVO_SHARED_TEMP");
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
  EXPECT_TRUE(child.output.contains("child log: Readonly file " + a.subPaths[0])) << child.output.toStdString();
  for (int i = 0; i < files.size(); ++i) EXPECT_EQ(bytesOf(files[i]), before[i]) << files[i].toStdString();
  EXPECT_TRUE(QDir(a.folder).entryList({"*.$$$"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

}  // namespace
