/*
 * Tests the tool's small helpers one by one: log lines, time and date text, path pieces, file
 * lengths, free space, row selection, closing recordsets and opening a file in its program.
 * Expected values come from tables or are worked out from the machine's own locale and mount
 * points, so they hold on differing systems. The log name is a global shared with other tests, so
 * the log test clears it when done.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTreeWidget>
#include <cmath>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "dbmaint/custom_date.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/file_operations.h"
#include "dbmaint/globals.h"
#include "dbmaint/sys_info.h"
#include "dbmaint/sys_operations.h"
#include "dbmaint/tools.h"
#include "foundations/custom_date.h"
#include "platform/dao/ado.h"
#include "testsupport/test_environment.h"

namespace {

namespace FO = dbmaint::FileOperations;

TEST(Tools, WriteLogAppendsLinesOnlyWithALogFile) {
  const QString folder = testsupport::makeScratchDir("log");
  const QString log = folder + "/Archive.log";
  // With no log name set the line must vanish; the folder staying empty shows that no file was
  // made there.
  dbmaint::g_sLogFileName.clear();
  dbmaint::Tools::WriteLog("nothing");
  EXPECT_TRUE(QDir(folder).isEmpty());

  dbmaint::g_sLogFileName = log;
  dbmaint::Tools::WriteLog("one");
  dbmaint::Tools::WriteLog("twee ë");
  // The second write must append, not replace, with CRLF after each line and the non-ASCII letter
  // intact.
  EXPECT_EQ(dbmainttest::readText(log), "one\r\ntwee ë\r\n");

  // A log that cannot be opened loses the line and nothing else happens.
  dbmaint::g_sLogFileName = folder;
  dbmaint::Tools::WriteLog("lost");
  // Here the parent folder is missing, and writing must not create it.
  dbmaint::g_sLogFileName = folder + "/missing/x.log";
  dbmaint::Tools::WriteLog("lost");
  EXPECT_FALSE(QFile::exists(folder + "/missing"));
  dbmaint::g_sLogFileName.clear();
}

TEST(Tools, FormatSeconds) {
  const std::pair<int, const char*> cases[] = {
      {-1, "???"},       {0, "00:00"},      {59, "00:59"},       {3599, "59:59"},
      {3600, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"}, {INT32_MIN, "???"}};
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(dbmaint::Tools::FormatSeconds(seconds), text) << seconds;
  }
}

TEST(Tools, ListViewMultiSelected) {
  QTreeWidget list;
  // A tree widget starts in single selection; two selected rows need the extended mode.
  list.setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* a = new QTreeWidgetItem(&list, {"a"});
  auto* b = new QTreeWidgetItem(&list, {"b"});
  EXPECT_FALSE(dbmaint::Tools::ListViewMultiSelected(&list));
  a->setSelected(true);
  EXPECT_FALSE(dbmaint::Tools::ListViewMultiSelected(&list));
  b->setSelected(true);
  EXPECT_TRUE(dbmaint::Tools::ListViewMultiSelected(&list));
  EXPECT_FALSE(dbmaint::Tools::ListViewMultiSelected(nullptr));
}

// Calls the helper on a recordset never opened, then open, then already closed. An exception from
// any of the calls would fail the test, and the last two must leave the state Closed.
TEST(Tools, CloseRecordsetClosesOpenOnesOnly) {
  const QString path = testsupport::makeScratchDir("rs") + "/Archive.dat";
  archive::writeTemplate(archive::Template::Folders, path);
  auto cn = std::make_shared<ado::Connection>();
  cn->ConnectionString = "Data Source=" + path + ";Jet OLEDB:Database Password=" +
                         archive::password(archive::PasswordRole::Version5);
  cn->open();
  ado::Recordset rs;
  dbmaint::Tools::CloseRecordset(rs);  // never opened
  rs.open("SELECT * FROM Folders", cn, ado::CursorType::Static, ado::LockType::ReadOnly);
  ASSERT_EQ(rs.state(), ado::ObjectState::Open);
  dbmaint::Tools::CloseRecordset(rs);
  EXPECT_EQ(rs.state(), ado::ObjectState::Closed);
  dbmaint::Tools::CloseRecordset(rs);
  EXPECT_EQ(rs.state(), ado::ObjectState::Closed);
}

TEST(FileOperations, PathPieces) {
  // The extension is lower-cased and runs from the last dot of the whole path, even one in a
  // folder name: "/a.b/Archive" gives ".b/archive". The log name looks for its dot in the file
  // name alone, so the same path gives "/a.b/Archive.log". A file directly under the root has an
  // empty parent.
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      // path, GetExtension, GetParentDir, LogFileNameFor
      {"/data/Archive.DAT", ".dat", "/data", "/data/Archive.log"},
      {"/a.b/Archive", ".b/archive", "/a.b", "/a.b/Archive.log"},
      {"/data/x", "", "/data", "/data/x.log"},
      {"/Archive.dat", ".dat", "", "/Archive.log"},
      {"name.tar.gz", ".gz", "", "name.tar.log"},
      {"/x/.profile", ".profile", "/x", "/x/.log"},
  };
  for (const auto& [path, ext, parent, log] : cases) {
    EXPECT_EQ(FO::GetExtension(path), ext) << path;
    EXPECT_EQ(FO::GetParentDir(path), parent) << path;
    EXPECT_EQ(FO::LogFileNameFor(path), log) << path;
  }
}

TEST(FileOperations, UniqueFileName) {
  const QString folder = testsupport::makeScratchDir("unique");
  EXPECT_EQ(FO::UniqueFileName(folder + "/X.pdb"), folder + "/X.pdb");
  dbmainttest::writeBytes(folder + "/X.pdb", "x");
  dbmainttest::writeBytes(folder + "/X_001.pdb", "x");
  // X.pdb and X_001.pdb are taken, so the counter moves on to _002, placed before the extension.
  EXPECT_EQ(FO::UniqueFileName(folder + "/X.pdb"), folder + "/X_002.pdb");
  // Only the full name matters: X.pdb being taken does not affect this one.
  EXPECT_EQ(FO::UniqueFileName(folder + "/X.pdb.compacted"), folder + "/X.pdb.compacted");
}

TEST(FileOperations, RootIsTheMountPointHoldingThePath) {
  const QString folder = testsupport::makeScratchDir("root");
  QString expected = QStorageInfo(folder).rootPath();
  // The slash is added only where it is missing, so a root of "/" does not become "//".
  if (!expected.endsWith('/')) expected += '/';
  // None of these last parts exists, yet the mount point of the folder above them is expected.
  EXPECT_EQ(FO::GetRootPath(folder + "/not/yet/there.dat"), expected);
  EXPECT_EQ(FO::GetRootPath(folder), expected);
  EXPECT_EQ(FO::GetRootPath("/"), "/");
  EXPECT_EQ(FO::GetRootPath("relative/x.dat"), "");
  EXPECT_EQ(FO::GetRootPath(""), "");
}

TEST(SysInfo, LengthsIn64BitsAndFreeSpace) {
  const QString folder = testsupport::makeScratchDir("len");
  const QString big = folder + "/big.pdb";
  QFile f(big);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The cast comes before the shift because 3 << 30 does not fit a 32-bit int. The size is
  // 3,221,225,477 bytes, which a signed 32-bit length would turn negative.
  const qint64 size = (qint64(3) << 30) + 5;  // past 2 GiB and past 4 GiB's half
  ASSERT_TRUE(f.resize(size));
  f.close();
  EXPECT_EQ(dbmaint::SysInfo::SafeFileLen(big), size);
  // A folder, a missing file and an empty name all count as length 0 instead of raising an error.
  EXPECT_EQ(dbmaint::SysInfo::SafeFileLen(folder), 0);
  EXPECT_EQ(dbmaint::SysInfo::SafeFileLen(folder + "/none"), 0);
  EXPECT_EQ(dbmaint::SysInfo::SafeFileLen(""), 0);
  EXPECT_GT(dbmaint::SysInfo::GetDiskFreeBytes(folder), 0);
  EXPECT_GT(dbmaint::SysInfo::GetDiskFreeBytesLegacy(folder), 0);
  // A relative path gives -1, which cannot be mistaken for the 0 of a full disk.
  EXPECT_EQ(dbmaint::SysInfo::GetDiskFreeBytesLegacy("relative"), -1);
}

TEST(SysOperations, MaxAndMinTakeTheSecondOnATie) {
  // 0.0 and -0.0 are equal; the sign tells which one came back.
  EXPECT_TRUE(std::signbit(dbmaint::SysOperations::MaxValue(0.0, -0.0)));
  // Swapping the arguments shows that position decides, not a preference for one sign.
  EXPECT_FALSE(std::signbit(dbmaint::SysOperations::MaxValue(-0.0, 0.0)));
  EXPECT_TRUE(std::signbit(dbmaint::SysOperations::MinValue(0.0, -0.0)));
  EXPECT_EQ(dbmaint::SysOperations::MaxValue(3, 7), 7);
  EXPECT_EQ(dbmaint::SysOperations::MinValue(3, 7), 3);
  EXPECT_EQ(dbmaint::SysOperations::MaxValue(QString("b"), QString("a")), "b");
}

TEST(CustomDate, DisplayDatesFollowTheLocalePattern) {
  const QString format = QLocale().dateFormat(QLocale::ShortFormat);
  const QString expected =
      ::CustomDate::DisplayPatternFor(format, ::CustomDate::DateSeparatorOf(format));
  const QString pattern = dbmaint::CustomDate::DisplayPattern();
  EXPECT_EQ(pattern, expected.isEmpty() ? QString("mm/dd/yy") : expected);
  QString shown = pattern;
  // Fills the pattern by hand for 15 March 2004: "mm/dd/yy" becomes "03/15/04".
  shown.replace("dd", "15").replace("mm", "03").replace("yy", "04");
  EXPECT_EQ(dbmaint::CustomDate::FormatDisplayDate("20040315"), shown);
  // Each date part is two characters wide, so the separators sit at positions 2 and 5; an empty
  // date leaves just these, "//" for "mm/dd/yy".
  const QString separators = QString(pattern[2]) + pattern[5];
  EXPECT_EQ(dbmaint::CustomDate::FormatDisplayDate(""), separators);
  // Stored characters are never taken for markers.
  EXPECT_FALSE(dbmaint::CustomDate::FormatDisplayDate("yyyymmdd").contains("15"));
}

}  // namespace

#include <QElapsedTimer>
#include <QTimer>

#include "foundations/test_viewer.h"
#include "testsupport/message_box_answerer.h"

namespace {

TEST(SysOperations, ShellOpenFileWaitsForTheProgramWithEventsRunning) {
  TestViewer viewer;
  viewer.holdUntilReleased();
  // Spaces, both kinds of quote and a semicolon would split or end the name if it passed through a
  // shell unquoted; the viewer must receive it as one argument.
  const QString file = testsupport::makeScratchDir("open") + "/it's a \"report\"; x.pdf";
  dbmainttest::writeBytes(file, "%PDF-1.4\n");
  bool ticked = false;
  QTimer::singleShot(150, [&] { ticked = true; });
  // The release comes from a timer on this same thread, so it can fire during the wait only if
  // events are being handled.
  QTimer::singleShot(400, [&] { viewer.release(); });
  QElapsedTimer timer;
  timer.start();
  dbmaint::SysOperations::ShellOpenFile(file, true);
  // The limit lies below the 400 ms release to allow for timer inaccuracy.
  EXPECT_GE(timer.elapsed(), 350);
  EXPECT_TRUE(ticked);  // events ran during the wait
  EXPECT_EQ(viewer.recordedArguments(), QStringList{file});

  // No program for the file: a warning titled "Error...".
  testsupport::MessageBoxAnswerer answerer;
  dbmaint::SysOperations::ShellOpenFile(file + ".sortavo-unknown", true);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].title, "Error...");
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
}

}  // namespace
