#include "shell/main_startup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "capture/ocr_engine_start.h"
#include "folders/main_folders.h"
#include "foundations/file_operations.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "foundations/test_log.h"
#include "shell/frm_main.h"
#include "shell/message_window.h"
#include "shell/startup/main_settings.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/restored_file.h"
#include "testsupport/test_environment.h"

namespace {

const QString kKey = QString::fromLatin1(Registry::kSettingsKey);

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A fresh program state and hooks that record the order they were called in.
struct Start : ::testing::Test {
  // A new user's settings; the program's are as they were after.
  testsupport::RestoredFile settings{testsupport::programSettingsFile(),
                                     testsupport::RestoredFile::During::Absent};
  QStringList calls;
  std::unique_ptr<TestLog> log;
  void SetUp() override {
    log.reset();
    log = std::make_unique<TestLog>(1);
    g_bActivated = false;
    g_bOccupied = false;
    g_bEcfMode = false;
    g_bEcfHidden = false;
    g_sOpenDatabase.clear();
    shell::Hooks() = {};
    auto& h = shell::Hooks();
    h.loadGeometry = [this] { calls << "B2 geometry"; };
    h.setMenus = [this](bool admin) { calls << QString("B16 menus %1").arg(admin); };
    h.applyCacheSize = [this](std::int32_t size) { calls << QString("B23 cache %1").arg(size); };
    h.enableCommands = [this](bool on) { calls << QString("commands %1").arg(on); };
    h.dbCheckVersion = [this](const QString& path, bool subs) {
      calls << "6 check " + QFileInfo(path).fileName() + QString(" %1").arg(subs);
      return true;
    };
    h.addMemoSupport = [this](const QString&) {
      calls << "6 memo";
      return false;
    };
    h.dbInitialise = [this](const QString& path) {
      calls << "7 open";
      g_sOpenDatabase = path;
      return true;
    };
    h.setState = [this] { calls << QString("17 state %1").arg(g_bSetStateEnabled); };
  }
  void TearDown() override {
    shell::Hooks() = {};
    g_sOpenDatabase.clear();
    g_bEcfMode = false;
    g_bEcfHidden = false;
    shell::CloseMessageWindow();
  }
};

TEST_F(Start, NormalStartOpensTheConfiguredDatabaseOnTheFirstActivation) {
  Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "JPGQuality", -9);
  frmMain main;
  shell::MainStartup startup(main);
  startup.Create(true);
  // The engine answers from its worker thread whenever it is loaded; after
  // the activation its answer refreshes the state once more. Taken here,
  // before the activation runs, the calls below come in one order.
  capture::waitForOcrEngine();
  EXPECT_TRUE(startup.m_bAdminMode);
  EXPECT_TRUE(startup.m_bShowErrors);
  EXPECT_EQ(g_nJpgQuality, -9);
  EXPECT_EQ(g_sConfiguredDatabase, FileOperations::GetAppPath() + "/Scanbases/Scanbase30.dat");
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "Path"), FileOperations::GetAppPath());
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kKey, "Version"), "5.0.4");
  EXPECT_FALSE(g_bSplashActive);
  // Shown on a platform where nothing activates it: the activation still runs.
  QTRY_VERIFY_WITH_TIMEOUT(g_bActivated, 30000);
  EXPECT_FALSE(g_bOccupied);
  EXPECT_TRUE(g_bSetStateEnabled);
  EXPECT_EQ(calls, QStringList({"B2 geometry", "B16 menus 1", "B23 cache 20", "commands 0",
                                "6 check Scanbase30.dat 1", "6 memo", "7 open", "commands 1",
                                "17 state 1"}));
  EXPECT_TRUE(main.windowTitle().endsWith("  -  [Scanbase30]"));
  const QString text = log->text();
  for (const char* line : {"Setup resolution...", "Initialising interface...",
                           "Memo support is NOT enabled", "Database loaded"})
    EXPECT_TRUE(text.contains(QString(line) + "\r\n")) << line;
  EXPECT_FALSE(text.contains("PICBCK"));

  // A later activation changes nothing.
  calls.clear();
  startup.Activate();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 30000));
  // Whatever the activation posted runs before a marker posted after it.
  bool settled = false;
  QTimer::singleShot(0, &main, [&settled] { settled = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }, 30000));
  EXPECT_TRUE(calls.isEmpty());
}

// Command mode: the configured database is neither checked nor opened
// (the client chooses one); with "hidden" the window never shows and the
// first activation runs all the same.
TEST_F(Start, CommandModeNeitherChecksNorOpens) {
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "ecf hidden" : "ecf");
    SetUp();
    g_bEcfMode = true;
    g_bEcfHidden = hidden;
    frmMain main;
    shell::MainStartup startup(main);
    startup.Create(!hidden);
    if (hidden) {
      EXPECT_TRUE(g_bActivated);  // ran from the late initialisation
    }
    QTRY_VERIFY_WITH_TIMEOUT(g_bActivated, 30000);
    EXPECT_EQ(main.isHidden(), hidden);
    EXPECT_FALSE(calls.contains("6 check Scanbase30.dat 1")) << calls.join(", ").toStdString();
    EXPECT_FALSE(calls.contains("6 memo"));
    EXPECT_FALSE(calls.contains("7 open"));
    EXPECT_FALSE(main.Folders().lvFolders->dragEnabled());
    const QString text = log->text();
    EXPECT_TRUE(text.contains("ECF: Initialized: listening...\r\n"));
    EXPECT_TRUE(text.contains("Database not loaded\r\n"));
    EXPECT_FALSE(text.contains("Memo support"));
    EXPECT_TRUE(main.windowTitle().contains("[ECF] "));
    EXPECT_FALSE(main.windowTitle().contains("  -  ["));
    EXPECT_FALSE(g_bEcfDatabaseLoaded);
  }
}

// An error during the first activation is reported; the program is still
// given back to the user: not busy, commands enabled, state computed.
TEST_F(Start, AnErrorInTheFirstActivationDoesNotLeaveTheProgramBusy) {
  shell::Hooks().dbInitialise = [](const QString&) -> bool {
    throw shell::StartupError{3343, "Unrecognized database format"};
  };
  testsupport::MessageBoxAnswerer answer;
  frmMain main;
  shell::MainStartup startup(main);
  startup.Create(true);
  QTRY_VERIFY_WITH_TIMEOUT(g_bActivated, 30000);
  ASSERT_EQ(answer.boxes().size(), 1);
  EXPECT_TRUE(answer.boxes()[0].text.startsWith("Unrecognized database format"));
  EXPECT_FALSE(g_bOccupied);
  EXPECT_TRUE(g_bSetStateEnabled);
  EXPECT_TRUE(shell::IsMainWindowEnabled(&main));
  EXPECT_TRUE(calls.endsWith("17 state 1"));
  EXPECT_TRUE(calls.contains("commands 1"));
  EXPECT_TRUE(log->text().contains("Error code 3343 while initializing\r\n"));
}

TEST(StartSettings, JpgQualityAndCacheSize) {
  const testsupport::RestoredFile settings(testsupport::programSettingsFile());
  struct Case {
    const char* name;
    std::function<void()> store;
    std::int16_t quality;
  };
  const Case cases[] = {
      {"missing", [] {}, -2},
      {"0", [] { Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "JPGQuality", 0); }, -2},
      {"-10", [] { Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "JPGQuality", -10); }, -2},
      {"-9", [] { Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "JPGQuality", -9); }, -9},
      {"-1", [] { Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "JPGQuality", -1); }, -1},
      {"text", [] { Registry::SetString(HKEY_CURRENT_USER, kKey, "JPGQuality", "best"); }, -2},
  };
  for (const Case& c : cases) {
    QFile::remove(testsupport::settingsDir() + "/Velmora/Sortavo 5.conf");
    c.store();
    EXPECT_EQ(shell::ReadJpgQuality(), c.quality) << c.name;
  }
  QFile::remove(testsupport::settingsDir() + "/Velmora/Sortavo 5.conf");
  EXPECT_EQ(shell::ReadCacheSize(), 20);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kKey, "CacheSize"), 20);  // written
  Registry::SetDWORD(HKEY_CURRENT_USER, kKey, "CacheSize", 0);
  EXPECT_EQ(shell::ReadCacheSize(), 0);

  EXPECT_TRUE(shell::MultiExportRequested("-multi_export 1"));
  EXPECT_FALSE(shell::MultiExportRequested("-multi_export 2"));
  EXPECT_FALSE(shell::MultiExportRequested("-multi_export"));
  EXPECT_FALSE(shell::MultiExportRequested("-ecf"));
}

// The safety copy of an unfinished save: deleted, read-only or not; a link
// in its place is removed without touching what it points at.
TEST(StartSettings, StalePicBackupIsDeletedNeverFollowed) {
  TestLog log;
  const QString dir = testsupport::makeScratchDir("picbck");
  const QString path = dir + "/PICBCK.$$$";
  EXPECT_FALSE(shell::DeleteStalePicBackup(dir));
  EXPECT_TRUE(log.text().isEmpty());
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("copy");
  }
  QFile::setPermissions(path, QFile::ReadOwner);
  EXPECT_TRUE(shell::DeleteStalePicBackup(dir));
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_TRUE(log.text().contains("Sortavo did not end correctly: PICBCK.$$$ deleted!\r\n"));

  const QString victim = dir + "/victim";
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
  }
  ASSERT_TRUE(QFile::link(victim, path));
  EXPECT_TRUE(shell::DeleteStalePicBackup(dir));
  EXPECT_FALSE(QFileInfo(path).isSymLink());
  EXPECT_EQ(readAll(victim), "keep");
}

}  // namespace
