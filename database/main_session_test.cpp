// Opening and closing the main database through the session part: the log
// line, the boxes, the read-only cases and what the neighbours are asked.

#include "database/main_session.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include "conversion/conversion_fixture.h"
#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/session_test_support.h"
#include "foundations/database_in_use.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/registry.h"
#include "foundations/test_colour_log.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

using sessiontest::Calls;
using testsupport::MessageBoxAnswerer;

using sessiontest::format;
using sessiontest::text;
using sessiontest::v5;

// Gives a test a scratch folder of its own, both session flags cleared, and a recorder for the
// hook calls. DBInitialise works on process-wide values, so what one test leaves open or set would
// otherwise reach the next one in the same process.
class SessionOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    sessiontest::registerComponent();
    g_bReadOnlyDatabase = false;
    g_bEcfMode = false;
    folder_ = testsupport::makeScratchDir("open");
    calls_ = std::make_shared<Calls>();
  }
  void TearDown() override {
    // The databases live in globals that outlast the fixture, so the sub database and then the
    // main one are closed here, also after a test that stopped at a failed assertion.
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    g_bReadOnlyDatabase = false;
    g_bEcfMode = false;
  }
  // Writes a fresh archive from the folders template and returns its path. The name may contain
  // folders, as in "elsewhere/Kept.dat"; they are made first.
  QString archiveAt(const QString& name) {
    const QString path = folder_ + '/' + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    archive::writeTemplate(archive::Template::Folders, path);
    return path;
  }
  // Builds a session whose neighbours only record their calls. The default of 1 << 40 bytes (1
  // TiB) lies far above the 50 MB limit, so the low-space box stays away unless a test passes
  // less. The edition is set explicitly, so the build's own edition does not decide the result.
  database::MainSession session(qint64 freeBytes = 1LL << 40, bool reader = false) {
    database::MainSessionHooks h = sessiontest::recordingHooks(calls_);
    // The number is captured by value, because the hook is called after this function has
    // returned.
    h.diskFreeBytes = [freeBytes](const QString&) { return freeBytes; };
    h.readerEdition = reader;
    return database::MainSession(h);
  }
  // The file system holding a folder, as the boxes name it.
  static QString mountOf(const QString& folder) {
    // A root of "/" already ends in a slash and stays as it is, while "/dev/shm" becomes
    // "/dev/shm/".
    const QString root = QStorageInfo(folder).rootPath();
    return root.endsWith('/') ? root : root + '/';
  }
  // The first finished line that starts with `prefix`.
  static QPair<QString, std::uint32_t> line(const ColourLog& log, const QString& prefix) {
    for (const auto& l : log.lines())
      if (l.first.startsWith(prefix)) return l;
    // With no matching line the pair is empty, so a caller's comparison fails with a readable
    // message.
    return {};
  }
  // The hook calls of a successful open, in order. Tests compare the whole list, so a step that is
  // missing, extra or moved fails them. Both search descriptions are set with 0 here.
  QStringList successSteps() const {
    return {"ClearTreeAndList",    "FoldersLoad(0,0,1,0)", "dlgSearch.SetSearchDescription(0)",
            "dlgSearch.DoRefresh", "ClearSearchResults",   "dlgNewPic.SetSearchDescription(0)",
            "ClearUndo",           "m_sSearchResultInfo"};
  }
  // The hook calls of a failed open, in order. Unlike the successful open, it empties the main
  // image and sets both search descriptions with 1.
  QStringList failureSteps() const {
    return {"ClearTreeAndList",
            "ClearUndo",
            "lMain.Clear",
            "dlgSearch.SetSearchDescription(1)",
            "dlgNewPic.SetSearchDescription(1)",
            "dlgSearch.DoRefresh"};
  }

  QString folder_;
  // Shared, because the hooks of each session made in a test record into the same list that the
  // test reads afterwards.
  std::shared_ptr<Calls> calls_;
};

// Command mode must hold back the box and nothing else: the log line, the failure steps and the
// closing of the previous database are the same in both passes.
TEST_F(SessionOpen, MissingFileLogsBoxesAndClosesThePreviousDatabase) {
  const QString previous = archiveAt("Previous.dat");
  const QString missing = folder_ + "/Nowhere/Gone.dat";
  for (const bool ecf : {false, true}) {
    SCOPED_TRACE(ecf ? "command mode" : "normal");
    // Opened again in each pass, since the failed open of the pass before has closed it. Without
    // an open database the checks for an empty name and a closed g_dbMain would prove nothing.
    ASSERT_EQ(DAOImpl::DBOpen(previous, false, false, v5()), 0);
    calls_->list.clear();
    g_bEcfMode = ecf;
    ColourLog log;
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(session().DBInitialise(missing));
    // A missing file has no size to report, so nothing stands before " KB" in the brackets, and no
    // free space is given either.
    EXPECT_EQ(
        line(log, "Loading"),
        qMakePair("Loading main database '" + missing + "'  [ KB, File not found!]", LOG_INFO));
    if (ecf) {
      EXPECT_TRUE(answerer.boxes().isEmpty());
    } else {
      ASSERT_EQ(answerer.boxes().size(), 1);
      EXPECT_EQ(answerer.boxes()[0].text, format(1168, {missing}));
      EXPECT_EQ(answerer.boxes()[0].title, text(707));
      EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
    }
    EXPECT_EQ(calls_->list, failureSteps());
    EXPECT_TRUE(g_sOpenDatabase.isEmpty());
    EXPECT_FALSE(g_dbMain.isOpen());
    // The failed open must not leave a new, empty database behind under the missing name.
    EXPECT_FALSE(QFile::exists(missing));
  }
}

// The limit is 50 * 1024 * 1024 = 52428800 bytes, and exactly that much is still enough. One byte
// less brings the box. A figure of -1 means the free space is unknown: the log leaves it out and
// no box appears, whereas 0 is a real figure and brings the box.
TEST_F(SessionOpen, FreeSpaceBoxAndLogAtTheLimit) {
  const QString path = archiveAt("Free.dat");
  const QString kb = QString::number(qRound64(QFileInfo(path).size() / 1024.0)) + " KB";
  struct Case {
    qint64 free;
    bool box;
    QString logged;
  } cases[] = {
      {52428800, false, ", 50 MB Available"},
      {52428799, true, ", 50 MB Available"},
      {-1, false, ""},
      {0, true, ", 0 MB Available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    // The list grows with each open, so it is emptied to compare this pass alone.
    calls_->list.clear();
    ColourLog log;
    MessageBoxAnswerer answerer;
    EXPECT_TRUE(session(c.free).DBInitialise(path));
    EXPECT_EQ(line(log, "Loading").first,
              "Loading main database '" + path + "'  [" + kb + c.logged + "]");
    ASSERT_EQ(answerer.boxes().size(), c.box ? 1 : 0);
    if (c.box) {
      // The box cuts off where the log line rounds: 52428799 bytes are 49.999999 MB, which the log
      // shows as 50 and the box as 49. This way the box never claims the 50 MB that it says are
      // lacking.
      EXPECT_EQ(answerer.boxes()[0].text, format(830, {c.free == 0 ? 0 : 49, mountOf(folder_)}));
      EXPECT_EQ(answerer.boxes()[0].title, text(831));
    }
    EXPECT_EQ(calls_->list, successSteps());
    EXPECT_EQ(calls_->searchResultInfo, text(408) + " " + text(402));
    EXPECT_EQ(g_sOpenDatabase, path);
    EXPECT_FALSE(g_bReadOnlyDatabase);
    // A successful open also stores the path in the registry value Database, which is where the
    // next start looks for it.
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, Registry::kSettingsKey, "Database"), path);
  }
}

// An archive on a file system of its own: the box names that file system,
// not the root's. /dev/shm is one on Linux systems that have it.
TEST_F(SessionOpen, TheLowSpaceBoxNamesTheArchivesFileSystem) {
  QList<QPair<QString, QString>> places{{archiveAt("Here.dat"), mountOf(folder_)}};
  // Declared outside the if, so that the folder still exists while the loop opens the archive in
  // it; it is removed when the test ends.
  std::optional<QTemporaryDir> shm;
  // The root path equals "/dev/shm" only where that folder is a mount of its own. Elsewhere the
  // test runs with the first archive alone.
  if (QStorageInfo("/dev/shm").rootPath() == "/dev/shm") {
    shm.emplace("/dev/shm/sortavo-session-XXXXXX");
    ASSERT_TRUE(shm->isValid());
    const QString path = shm->filePath("There.dat");
    archive::writeTemplate(archive::Template::Folders, path);
    places.append({path, "/dev/shm/"});
  }
  for (const auto& [path, drive] : places) {
    SCOPED_TRACE(path.toStdString());
    MessageBoxAnswerer answerer;
    // 1024 * 1024 bytes are 1 MB, below the limit, so the box appears and names 1 as the figure.
    EXPECT_TRUE(session(1024 * 1024).DBInitialise(path));
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, format(830, {1, drive}));
    // Closed in each pass, so that the archive in the temporary folder is no longer open when that
    // folder is removed.
    DAOImpl::DBClose();
  }
}

// The limit is 1063256064 bytes (1014 MB), and a file of exactly that size already brings the box.
// The box is a warning only: the open succeeds at all three sizes. The last size, 3 GiB, is more
// than a signed 32-bit number holds and must be logged as 3145728 KB.
TEST_F(SessionOpen, TooBigFromTheLimitOnYetOpens) {
  // Database files come in whole pages: the largest below the limit is one
  // page less.
  for (const qint64 size : {qint64(1063256064 - 4096), qint64(1063256064), qint64(3) << 30}) {
    SCOPED_TRACE(size);
    const QString path = archiveAt(QString("Big%1.dat").arg(size));
    {
      // The inner block closes the file before the session opens it.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.resize(size));  // sparse
    }
    ColourLog log;
    MessageBoxAnswerer answerer;
    EXPECT_TRUE(session().DBInitialise(path)) << sessiontest::dump(log);
    // Lengths past 2 GiB are measured, not capped.
    EXPECT_EQ(line(log, "Loading").first.section('[', 1).section(',', 0, 0),
              QString::number(qRound64(size / 1024.0)) + " KB");
    if (size >= 1063256064) {
      ASSERT_EQ(answerer.boxes().size(), 1);
      EXPECT_EQ(answerer.boxes()[0].text, format(713, {path}));
    } else {
      EXPECT_TRUE(answerer.boxes().isEmpty());
    }
    EXPECT_EQ(g_sOpenDatabase, path);
    // The name goes while the database may still be open, which a POSIX file system allows. The
    // files are sparse but long, so they are not kept until the end of the test.
    QFile::remove(path);
  }
}

// For a file named directly, the attribute is taken off and the archive opens for writing without
// a box. The next test shows the opposite for a file reached through a link.
TEST_F(SessionOpen, ReadOnlyAttributeOnAWritableDiskIsClearedAndOpensReadWrite) {
  const QString path = archiveAt("Attribute.dat");
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
  // Makes sure the mode 0444 counts as the read-only attribute here; otherwise the check after the
  // open would pass without anything having been cleared.
  ASSERT_TRUE(FileOperations::IsReadOnly(path));
  MessageBoxAnswerer answerer;
  EXPECT_TRUE(session().DBInitialise(path));
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_FALSE(FileOperations::IsReadOnly(path));
  EXPECT_FALSE(g_bReadOnlyDatabase);
  // A real write is tried as well, since the flag alone would not show how the connection was
  // opened.
  EXPECT_NO_THROW(g_dbMain.execute("DELETE FROM WORDS"));
}

// Through a link the attribute must not be cleared: the archive opens read-only with a box, and
// the target keeps its mode and its bytes.
TEST_F(SessionOpen, AReadOnlyFileReachedThroughALinkIsOpenedReadOnlyAndKept) {
  const QString target = archiveAt("elsewhere/Kept.dat");
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
  const QString link = folder_ + "/Linked.dat";
  ASSERT_TRUE(QFile::link(target, link));
  const QByteArray before = sessiontest::bytesOf(target);
  MessageBoxAnswerer answerer;
  EXPECT_TRUE(session().DBInitialise(link));
  EXPECT_TRUE(g_bReadOnlyDatabase);
  ASSERT_EQ(answerer.boxes().size(), 1);
  // Only the beginning is compared, because the box goes on with further text after message 708.
  EXPECT_TRUE(answerer.boxes()[0].text.startsWith(format(708, {link})));
  EXPECT_THROW(g_dbMain.execute("DELETE FROM WORDS"), dao::DaoError);
  DAOImpl::DBClose();
  // Still read-only for the next start, whose memo step then stays away.
  EXPECT_TRUE(FileOperations::IsReadOnly(target));
  EXPECT_TRUE(database::MainSession::IsReadOnlyArchive(link));
  // The link itself must survive, and not be replaced by a copy of the archive under its name.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(sessiontest::bytesOf(target), before);
}

// The start's memo step on the same read-only file behind a link: a root
// user could write it, yet it gets no table; a writable archive gets one.
TEST_F(SessionOpen, MemoSupportLeavesAReadOnlyArchiveBehindALinkAlone) {
  const QString target = archiveAt("elsewhere/Kept.dat");
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
  const QString link = folder_ + "/Linked.dat";
  ASSERT_TRUE(QFile::link(target, link));
  const QByteArray before = sessiontest::bytesOf(target);
  EXPECT_FALSE(database::MainSession::EnableMemoSupport(link));
  EXPECT_FALSE(database::MainSession::AddMemoSupport(link));
  EXPECT_EQ(sessiontest::bytesOf(target), before);
  // SQLite puts its rollback journal beside the database under this name, so a journal here would
  // show that a write had been started.
  EXPECT_FALSE(QFile::exists(target + "-journal"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  // The mask drops the file type bits that stat also returns and leaves the permission bits to
  // compare.
  EXPECT_EQ(st.st_mode & 07777, 0444u);

  const QString writable = archiveAt("Writable.dat");
  EXPECT_TRUE(database::MainSession::EnableMemoSupport(writable));
  // The table is looked for through a new connection, so it must really be in the file.
  dao::Database db = dao::Database::open(
      writable, false, true, archive::connectString(archive::PasswordRole::Version5));
  EXPECT_TRUE(db.tableNames().contains(QStringLiteral("Memos")));
}

// The two editions take different paths to the same failure. The main program sees the lock first,
// skips the free space and shows the read-only box; the reader asks for the free space and shows
// no read-only box. Both then fail at the open with 3051.
TEST_F(SessionOpen, LockedElsewhereSkipsFreeSpaceShowsReadOnlyBoxThenFails) {
  // The brackets, apostrophe, spaces and non-ASCII letter check that such a path comes through the
  // log line, the boxes and the open unchanged.
  const QString path = archiveAt("Locked [it's] Ärchief.dat");
  sessiontest::Holder holder(path, true, archive::password(archive::PasswordRole::Version5));
  ASSERT_TRUE(holder.held());
  const QByteArray before = sessiontest::bytesOf(path);
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "reader" : "main");
    ColourLog log;
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(session(1000, reader).DBInitialise(path));
    // The reader asks for free space even on a locked file.
    EXPECT_EQ(line(log, "Loading").first.contains("MB Available"), reader);
    EXPECT_TRUE(log.has("Database is write protected or locked!", LOG_ERROR));
    EXPECT_TRUE(log.has("Error code 3051", LOG_ERROR));
    QStringList texts;
    for (const auto& b : answerer.boxes()) texts << b.text;
    QStringList expected;
    // The session is given 1000 free bytes, which is less than one MB, so the box shows 0.
    if (reader) expected << format(830, {0, mountOf(folder_)});
    if (!reader) expected << format(708, {path}) + "\r\r" + format(709) + "\r";
    expected << format(715, {dao::DaoError::make(3051, path).description(), 3051});
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(answerer.boxes().last().title, text(805));
    EXPECT_EQ(answerer.boxes().last().icon, QMessageBox::Critical);
    // The flag set by the lock test stays set although the open failed and no database is open.
    EXPECT_TRUE(g_bReadOnlyDatabase);
    EXPECT_TRUE(g_sOpenDatabase.isEmpty());
  }
  EXPECT_EQ(sessiontest::bytesOf(path), before);
}

// Another program (sqlite3 in BEGIN EXCLUSIVE) holds the archive past the
// wait, found by the trial open or by the open itself: one box in the words
// every other place uses for a held file, not a system error; the log names
// the lock; nothing is opened and the file stays as it was.
TEST_F(SessionOpen, AnArchiveAnotherProgramHoldsSaysAnotherProgramIsUsingIt) {
  const QString path = archiveAt("Held.dat");
  // Shortens the waits for a lock to 200 ms while this object lives, so that the test reaches the
  // end of the wait quickly. It must stay in scope for both passes.
  const daotest::ScopedLockWaitBounds bounds({.readMs = 200, .writeMs = 200});
  testsupport::OtherProgramHold other(path);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  const QByteArray before = sessiontest::bytesOf(path);
  for (const bool atTheOpen : {false, true}) {
    SCOPED_TRACE(atTheOpen ? "the open itself" : "the trial open");
    database::MainSessionHooks h = sessiontest::recordingHooks(calls_);
    h.diskFreeBytes = [](const QString&) { return qint64(1) << 40; };
    // A trial open that reports 0 lets the session go on, so the lock is met by the open itself.
    // Both ways must end in the same box and log line.
    if (atTheOpen) h.trialOpenError = [](const QString&) { return 0; };
    ColourLog log;
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(database::MainSession(h).DBInitialise(path));
    QStringList texts;
    for (const auto& b : answerer.boxes()) texts << b.text;
    EXPECT_EQ(texts, QStringList{"The database '" + path + "' cannot be opened now. " +
                                 User::DatabaseInUseText()});
    EXPECT_TRUE(log.has("The database '" + path +
                            "' cannot be opened now: Could not update; currently locked. (3218)",
                        LOG_ERROR))
        << sessiontest::dump(log);
    EXPECT_TRUE(g_sOpenDatabase.isEmpty());
    EXPECT_FALSE(g_dbMain.isOpen());
  }
  // The file is read after the other program has let go, so the comparison also covers the end of
  // its transaction.
  other.release();
  EXPECT_EQ(sessiontest::bytesOf(path), before);
}

// The files fail for different reasons, and the number must tell them apart: 3343 for a file that
// is not one of our databases, 3049 for a damaged one, 3031 for the wrong password. In both
// editions the previous database is closed and the file is left untouched.
TEST_F(SessionOpen, DamagedForeignAndWronglyKeyedFilesFailWithTheirNumber) {
  const QString garbage = sessiontest::writeFile(folder_ + "/garbage.dat", QByteArray(8192, 'x'));
  const QString truncated = archiveAt("truncated.dat");
  {
    QFile f(truncated);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // 1000 bytes keep the valid header but cut the first page short, so this file counts as
    // damaged (3049) and not as unrecognised (3343).
    ASSERT_TRUE(f.resize(1000));
  }
  const QString empty = sessiontest::writeFile(folder_ + "/empty.dat", QByteArray());
  // An SQLite database that is not one of ours (another application id).
  QByteArray other = archive::templateBytes(archive::Template::Folders);
  // The application id fills bytes 68 to 71 of the SQLite header. Changing its first byte makes it
  // another id and leaves the file a well-formed SQLite database.
  other[68] = 'X';
  const QString foreign = sessiontest::writeFile(folder_ + "/foreign.dat", other);
  const QString v4 =
      conversion::test::makeVersion4(folder_ + "/old key.dat", conversion::test::v4Password());
  struct Case {
    QString path;
    int number;
  } cases[] = {{garbage, 3343}, {truncated, 3049}, {empty, 3343}, {foreign, 3343}, {v4, 3031}};
  const QString previous = archiveAt("Previous.dat");
  for (const bool reader : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path.toStdString() + (reader ? " reader" : " main"));
      // Opened again for each case, as the failure before has closed it; the checks below need an
      // open database that the failure can close.
      ASSERT_EQ(DAOImpl::DBOpen(previous, false, false, v5()), 0);
      const QByteArray before = sessiontest::bytesOf(c.path);
      calls_->list.clear();
      ColourLog log;
      MessageBoxAnswerer answerer;
      EXPECT_FALSE(session(1LL << 40, reader).DBInitialise(c.path));
      // The trial open's error decides before the open is tried.
      EXPECT_FALSE(log.has("Error code " + QString::number(c.number), LOG_ERROR));
      ASSERT_EQ(answerer.boxes().size(), 1);
      if (c.number == 3031) {
        // An archive still under the old password: the reader sends the user
        // to the main program, which only gets here when it could not
        // convert.
        EXPECT_EQ(answerer.boxes()[0].text, format(reader ? 1169 : 1207));
        // The wrong password is answered with advice instead of an error number, so the log gets
        // no error line for it either.
        EXPECT_FALSE(log.has("Error opening database 3031", LOG_ERROR));
      } else {
        EXPECT_TRUE(log.has("Error opening database " + QString::number(c.number), LOG_ERROR))
            << sessiontest::dump(log);
        EXPECT_EQ(answerer.boxes()[0].text,
                  format(715, {dao::DaoError::make(c.number, c.path).description(), c.number}));
      }
      EXPECT_EQ(answerer.boxes()[0].title, text(805));
      EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Critical);
      EXPECT_EQ(calls_->list, failureSteps());
      EXPECT_TRUE(g_sOpenDatabase.isEmpty());
      EXPECT_FALSE(g_dbMain.isOpen());
      EXPECT_EQ(sessiontest::bytesOf(c.path), before);
    }
  }
}

// One byte below the limit: no whole-page archive has that length, so the
// trial open is taken as passed to reach the box's decision; the open then
// fails on the cut page, and the only box is that failure's.
TEST_F(SessionOpen, NoTooBigBoxOneByteBelowTheLimit) {
  const QString path = archiveAt("Below.dat");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // One byte less than 1063256064, which is a whole number of 4096-byte pages, so the last page
    // is cut.
    ASSERT_TRUE(f.resize(1063256063));
  }
  database::MainSessionHooks h = sessiontest::recordingHooks(calls_);
  h.diskFreeBytes = [](const QString&) { return qint64(1) << 40; };
  h.trialOpenError = [](const QString&) { return 0; };
  MessageBoxAnswerer answerer;
  EXPECT_FALSE(database::MainSession(h).DBInitialise(path));
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_NE(answerer.boxes()[0].text, format(713, {path}));
  // Which number the cut page brings is left open. The first ten characters of message 715 are
  // enough to know the box as that of a failed open.
  EXPECT_TRUE(answerer.boxes()[0].text.startsWith(format(715, {"", ""}).left(10)));
  QFile::remove(path);
}

// The engine errors the database layer never gives on an open (3050, 3061)
// come through the trial-open seam, on a real archive; a pending error also
// keeps the too-big box away.
TEST_F(SessionOpen, TrialOpenErrorTableDecidesBeforeTheOpen) {
  struct Case {
    int error;
    bool reader;
    bool opens;
    bool readOnly;
    // Empty when no box is expected, except for 3044, whose text holds the path's error
    // description and is checked separately.
    QString box;  // the one box shown
  } cases[] = {
      {3050, true, true, true, ""},
      {3050, false, true, true, ""},
      {3061, true, false, false, format(714)},
      {3061, false, false, false, format(714)},
      {3031, true, false, false, format(1169)},
      {3031, false, false, false, format(1207)},
      {3044, true, false, false, ""},  // 715, checked below
  };
  const QString path = archiveAt("Trial.dat");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(1063256064));  // sparse; too big without the error
  }
  // Size and time of change stand in for the contents, since reading about 1 GB before and after
  // would be slow.
  const auto stamp = [&path] {
    const QFileInfo i(path);
    return qMakePair(i.size(), i.lastModified().toMSecsSinceEpoch());
  };
  const auto before = stamp();
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 %2").arg(c.error).arg(c.reader ? "reader" : "main").toStdString());
    database::MainSessionHooks h = sessiontest::recordingHooks(calls_);
    h.diskFreeBytes = [](const QString&) { return qint64(1) << 40; };
    h.readerEdition = c.reader;
    QStringList asked;
    // Captures by reference, which holds because the session is used up within the same pass as
    // asked and c.
    h.trialOpenError = [&](const QString& p) {
      asked << p;
      return c.error;
    };
    // A pass that opens sets the flag, and a later pass must not find it already set.
    g_bReadOnlyDatabase = false;
    ColourLog log;
    MessageBoxAnswerer answerer;
    EXPECT_EQ(database::MainSession(h).DBInitialise(path), c.opens);
    // The trial open is asked exactly once, and with the path as it was given.
    EXPECT_EQ(asked, QStringList{path});
    EXPECT_EQ(g_dbMain.isOpen(), c.opens);
    EXPECT_EQ(g_sOpenDatabase, c.opens ? path : QString());
    if (c.opens) {
      EXPECT_TRUE(g_bReadOnlyDatabase);
      EXPECT_THROW(g_dbMain.execute("DELETE FROM WORDS"), dao::DaoError);
      // Decided after the lock test's line, which stays away.
      EXPECT_FALSE(log.has("Database is write protected or locked!", LOG_ERROR));
    }
    QStringList texts;
    for (const auto& b : answerer.boxes()) texts << b.text;
    if (c.error == 3044) {
      EXPECT_EQ(texts, QStringList{format(
                           715, {dao::DaoError::make(3044, path).description(), 3044})});
      EXPECT_TRUE(log.has("Error opening database 3044", LOG_ERROR));
    } else {
      EXPECT_EQ(texts, c.box.isEmpty() ? QStringList{} : QStringList{c.box});
    }
    // The file has exactly the size from which message 713 appears, so only the trial open's error
    // can have kept that box away.
    EXPECT_FALSE(texts.contains(format(713, {path})));
    DAOImpl::DBClose();
  }
  EXPECT_EQ(stamp(), before);
  QFile::remove(path);
}

// An empty name counts as success, because closing is what was asked for. Main and sub database
// are both closed and all views emptied, while the read-only flag keeps its value.
TEST_F(SessionOpen, EmptyNameAndDeinitialiseCloseBothAndEmptyTheWindow) {
  const QString path = archiveAt("Open.dat");
  ASSERT_TRUE(session().DBInitialise(path));
  ASSERT_EQ(DAOImpl::DBOpenPicbase(archiveAt("Open_1.pdb"), false, false, v5()), 0);
  g_bReadOnlyDatabase = true;  // left as it is
  calls_->list.clear();
  calls_->admin = true;
  ColourLog log;
  EXPECT_TRUE(session().DBInitialise(""));
  // The order matters as well as the set. In contrast to a failed open, the descriptions are set
  // with 0, and the viewer, caption and user mode are reset too.
  const QStringList deinit = {"dlgSearch.SetSearchDescription(0)",
                              "dlgNewPic.SetSearchDescription(0)",
                              "dlgSearch.DoRefresh",
                              "ClearUndo",
                              "ClearTreeAndList",
                              "ClearSearchResults",
                              "m_sSearchResultInfo",
                              "DeInitViewer",
                              "ShowViewer(0)",
                              "SetCaption",
                              "SetUserMode(1)"};
  EXPECT_EQ(calls_->list, deinit);
  EXPECT_TRUE(log.has("Reset main database", LOG_INFO));
  EXPECT_TRUE(g_sOpenDatabase.isEmpty());
  EXPECT_TRUE(g_sOpenSubDatabase.isEmpty());
  EXPECT_TRUE(g_bReadOnlyDatabase);

  // Neighbours that fail or are missing stop nothing.
  database::MainSessionHooks failing;
  // ClearUndo comes before SetCaption in the list above, so a caption call after this exception
  // shows that the remaining steps still run. The hooks left empty in this session show that
  // missing neighbours are skipped.
  failing.clearUndo = [] { throw std::runtime_error("no viewer"); };
  failing.setCaption = [this] { calls_->list << "caption after failure"; };
  ASSERT_TRUE(session().DBInitialise(path));
  database::MainSession(failing).DBDeinitialise();
  EXPECT_EQ(calls_->list.last(), "caption after failure");
  EXPECT_TRUE(g_sOpenDatabase.isEmpty());
}

// Opens SESSION_RO_PATH as a user that may not write it (root gives up its
// rights first, as no permission bit stops root).
TEST(SessionOpenChild, DISABLED_ReadOnlyFile) {
  // Groups go first and the user id last: after setuid the process would no longer have the right
  // to change its groups. A process that is not root skips all three calls.
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
    // Ends without a failure, so that the parent can recognise this word and skip its test.
    std::printf("CANNOT_DROP\n");
    return;
  }
  const QString path = qEnvironmentVariable("SESSION_RO_PATH");
  database::MainSessionHooks h;
  h.readerEdition = qEnvironmentVariable("SESSION_READER") == "1";
  h.diskFreeBytes = [](const QString&) { return qint64(1) << 40; };
  MessageBoxAnswerer answerer;
  const bool opened = database::MainSession(h).DBInitialise(path);
  bool writable = true;
  try {
    // The write is tried for real, and the database's refusal is what counts as not writable.
    g_dbMain.execute("DELETE FROM WORDS");
  } catch (const dao::DaoError&) {
    writable = false;
  }
  std::printf("RESULT=%d RO=%d WRITABLE=%d BOXES=%d\n", int(opened), int(g_bReadOnlyDatabase),
              int(writable), int(answerer.boxes().size()));
  if (!answerer.boxes().isEmpty()) {
    // Message texts contain carriage returns, which are turned into "|" to keep the box on one
    // output line. The parent changes its expected text in the same way.
    std::printf("BOX=%s\n", answerer.boxes()[0].text.toUtf8().replace('\r', '|').constData());
  }
}

// The archive is readable but not writable for the child's user. Both editions open it read-only
// and leave its bytes alone; the main program explains this in a box, the reader stays silent.
TEST_F(SessionOpen, ReadOnlyMediumOpensReadOnlyWithTheBoxOnlyInTheMainProgram) {
  const QString path = archiveAt("ro/Archive.dat");
  std::vector<std::pair<QString, mode_t>> saved;
  // Climbs from the archive's folder to the process's scratch root and adds 0755 to each mode, so
  // that another user can reach the file. The former modes are kept for restoring.
  for (QString d = QFileInfo(path).absolutePath(); d.startsWith(testsupport::processRoot());
       d = QFileInfo(d).absolutePath()) {
    struct stat st {};
    ::stat(QFile::encodeName(d).constData(), &st);
    saved.push_back({d, st.st_mode & 07777});
    ::chmod(QFile::encodeName(d).constData(), (st.st_mode & 07777) | 0755);
    // Stops at the scratch root, so that no folder above it is changed.
    if (d == testsupport::processRoot()) break;
  }
  ::chmod(QFile::encodeName(path).constData(), 0644);
  const QByteArray before = sessiontest::bytesOf(path);
  const auto main = testsupport::runChildTest("SessionOpenChild.DISABLED_ReadOnlyFile", 30000,
                                              {"SESSION_RO_PATH=" + path});
  const auto reader = testsupport::runChildTest("SessionOpenChild.DISABLED_ReadOnlyFile", 30000,
                                                {"SESSION_RO_PATH=" + path, "SESSION_READER=1"});
  // Restored before the skip and the checks, so the folders get their modes back however the test
  // ends from here.
  for (const auto& [d, mode] : saved) ::chmod(QFile::encodeName(d).constData(), mode);
  if (main.output.contains("CANNOT_DROP")) GTEST_SKIP() << "no process may give up root here";
  EXPECT_TRUE(main.output.contains("RESULT=1 RO=1 WRITABLE=0 BOXES=1"))
      << main.output.toStdString();
  EXPECT_TRUE(main.output.contains(
      "BOX=" + QString(format(708, {path}) + "\r\r" + format(709) + "\r").replace('\r', '|')))
      << main.output.toStdString();
  EXPECT_TRUE(reader.output.contains("RESULT=1 RO=1 WRITABLE=0 BOXES=0"))
      << reader.output.toStdString();
  EXPECT_EQ(sessiontest::bytesOf(path), before);
}

// The flag describes the archive and not the edition: it stays false for this writable file, while
// the reader's connection refuses the write all the same.
TEST_F(SessionOpen, ReaderOpensEveryDatabaseReadOnly) {
  const QString path = archiveAt("Reader.dat");
  MessageBoxAnswerer answerer;
  EXPECT_TRUE(session(1LL << 40, true).DBInitialise(path));
  EXPECT_FALSE(g_bReadOnlyDatabase);
  EXPECT_THROW(g_dbMain.execute("DELETE FROM WORDS"), dao::DaoError);
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

}  // namespace
