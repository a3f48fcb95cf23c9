// What the reader's build leaves out and what its variants do: the routines
// left out are in the main program only, compaction and repair do nothing,
// and the splash bar moves for a program file named like the reader's own.

#include <gtest/gtest.h>

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include "controls/control_site.h"
#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/compact_all.h"
#include "database/dao_session.h"
#include "database/sub_database.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "shell/frm_splash.h"
#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

static_assert(ReaderEdition);

QByteArray symbolsOf(const QString& program) {
  QProcess nm;
  nm.start(QStringLiteral("nm"), {QStringLiteral("-C"), program});
  if (!nm.waitForFinished(120000)) return {};
  return nm.readAllStandardOutput();
}

// Defined (T, t) in the symbol table, not only referenced.
bool defines(const QByteArray& symbols, const QString& name) {
  const QRegularExpression re(QStringLiteral("^[0-9a-f]+ [TtWw] ") +
                                  QRegularExpression::escape(name),
                              QRegularExpression::MultilineOption);
  return re.match(QString::fromUtf8(symbols)).hasMatch();
}

TEST(ReaderBuild, LeftOutRoutinesExistOnlyInTheMainProgram) {
  const QString bin = QCoreApplication::applicationDirPath();
  const QByteArray main = symbolsOf(bin + "/sortavo_main");
  const QByteArray reader = symbolsOf(bin + "/sortavo_reader");
  ASSERT_FALSE(main.isEmpty());
  ASSERT_FALSE(reader.isEmpty());
  const char* leftOut[] = {
      "User::WaitSeconds(float, bool)",
      "shell::TreeDrag::eventFilter(",  // the tree's and the lists' drag handlers
      "shell::TreeDrag::TreeDrag(",
      "frmMain::makeTreeDrag()",
      // import, scanner detection and the recognition run
      "dlgNewPic::ImportDocuments()",
      "dlgNewPic::ImportFiles(",
      "dlgNewPic::DetectScanners()",
      "dlgNewPic::EnumWrapperSources(",
      "capture::LogTwainVersion()",
      "capture::trovtwnSelectSourceByName(",  // the scanner wrapper's source choice
      "capture::trovtwnSelectedSourceName()",
      "User::GetUserFormatFilter()",
      "frmOcr::ApplyOcr(",
      "frmOcr::cbOk_Click()",
      "frmOcr::cmdBrowse_Click()",
      "capture::OcrDriver::ApplyOcr(",
      // the command server's scan, import and recognition commands
      "ECF::InstallCaptureCommands()",
      "ECF::ScanWithInfo(",
      "ECF::ImportFile(",
      "ECF::ApplyOcr(",
      "ECF::AcquireText(",
      // and the other commands the reader removes: NEWDB, OPENINBOX,
      // MOVEFOLDER, MOVEDOC, the SET commands, DELETEDOC, DELETEFOLDER,
      // MERGE and SPLIT
      "ECF::InstallNewDatabaseCommand()",
      "ECF::NewDatabase(",
      "ECF::InstallFilingChanges()",
      "ECF::OpenInbox(",
      "ECF::MoveFolderToPath(",
      "ECF::MoveFolder(",
      "ECF::MoveFolderRow(",
      "ECF::MoveDocument(",
      "ECF::SetField(",
      "ECF::ShowNewName(",
      "ECF::ShowNewDate(",
      "ECF::DeleteDocument(",
      "ECF::DeleteFolder(",
      "ECF::AddToMergeList(",
      "ECF::MergeDocuments(",
      "ECF::SplitDocument(",
  };
  for (const char* name : leftOut) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(defines(main, name));
    EXPECT_FALSE(defines(reader, name));
    EXPECT_FALSE(reader.contains(name));
  }
  // Unused by either program, and never to reach the reader.
  for (const char* name : {"CustomDate::FormatYearMonth("}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(reader.contains(name));
  }
  // Both have the routines the reader replaces, under the same names.
  for (const char* name : {"User::CompactRepairDatabases(short)", "frmMain::frmMain(",
                           "dlgNewPic::CheckScanner()", "frmOcr::InitialiseOcrEngine("}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(defines(main, name));
    EXPECT_TRUE(defines(reader, name));
  }
}

TEST(ReaderBuild, CompactAndRepairChangeNothing) {
  const QString folder = testsupport::makeScratchDir("compact");
  const QString mainPath = folder + "/Scan.dat";
  archive::writeTemplate(archive::Template::Folders, mainPath);
  archive::writeTemplate(archive::Template::Pictures, archive::subDatabasePath(mainPath, 1));
  ASSERT_EQ(DAOImpl::DBOpen(mainPath, false, true,
                            archive::connectString(archive::PasswordRole::Version5)),
            0);
  QStringList asked;
  User::CompactRepairHooks hooks;
  hooks.deinitialise = [&] { asked << "deinitialise"; };
  hooks.initialise = [&](const QString&) { asked << "initialise"; };
  hooks.closePicbase = [&] { asked << "closePicbase"; };
  hooks.setOccupied = [&](bool, bool) { asked << "setOccupied"; };
  User::SetCompactRepairHooks(hooks);
  const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  QMap<QString, QByteArray> before;
  for (const QString& name : entries) {
    QFile f(folder + '/' + name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    before[name] = f.readAll();
  }
  testsupport::MessageBoxAnswerer answerer;
  for (const std::int16_t mode : {0, 1, 2}) User::CompactRepairDatabases(mode);
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_TRUE(asked.isEmpty()) << asked.join(", ").toStdString();
  EXPECT_EQ(g_sOpenDatabase, mainPath);  // still open, never closed
  DAOImpl::DBClose();
  User::SetCompactRepairHooks({});
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), entries);
  for (auto it = before.cbegin(); it != before.cend(); ++it) {
    QFile f(folder + '/' + it.key());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), it.value()) << it.key().toStdString();
  }
}

// Lays out the splash with TvDatabase missing and prints the bar's place.
TEST(ReaderSplashChild, DISABLED_PrintBarPlace) {
  QFile::remove(testsupport::settingsDir() + "/Velmora/Sortavo 5.conf");
  frmSplash::ArrangeSplash();
  const QRect bar = frmSplash::Instance()->TrovProgressBar->geometry();
  std::printf("BAR=%d,%d,%d,%d\n", bar.x(), bar.y(), bar.width(), bar.height());
  frmSplash::Unload();
}

// The program file's name, in any case, moves the bar as TvDatabase does.
TEST(ReaderBuild, SplashBarMovesForAProgramNamedTrovReader) {
  const QString bin = QCoreApplication::applicationDirPath();
  const QList<QPair<QString, QString>> beside = {
      {bin + "/libtrov5wui.so", "libtrov5wui.so"}, {bin + "/libTrovBtn.so", "libTrovBtn.so"}};
  const struct {
    const char* name;
    const char* place;
  } cases[] = {
      {"TrovReader", "BAR=64,209,164,5"},
      {"TROVREADER", "BAR=64,209,164,5"},
      {"trovreader", "BAR=64,209,164,5"},
      {"TrovReader2", "BAR=64,216,252,5"},
      {"sortavo_reader", "BAR=64,216,252,5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto child = testsupport::runChildTestInProgramFolder(
        "ReaderSplashChild.DISABLED_PrintBarPlace",
        testsupport::makeScratchDir("named") + "/program", beside, 30000, {}, c.name);
    EXPECT_TRUE(child.passed()) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(c.place)) << child.output.toStdString();
  }
}

}  // namespace
