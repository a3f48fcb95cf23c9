// The reader's own start-up: its caption tags, its splash bar and its first
// activation without the database check.

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "controls/control_site.h"
#include <QTreeWidget>
#include "folders/main_folders.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>

#include "search/dlg_search.h"
#include "shell/caption.h"
#include "shell/frm_main.h"
#include "shell/frm_splash.h"
#include "shell/main_startup.h"
#include "shell/message_window.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/test_environment.h"

namespace {

// The expectations below hold for the reader build alone, so building this test with the main
// program's setting stops at compile time instead of failing at run time.
static_assert(ReaderEdition);

// Only the first argument differs between the two calls, and it adds "[ECF] " after the viewer
// tag. Each tag brings its own trailing blank, and the exact comparison would also show up any
// further tag.
TEST(ReaderStartUp, CaptionCarriesTheViewerTagNeverOcr) {
  EXPECT_EQ(shell::CaptionTags(false, true), "[VIEWER] ");
  EXPECT_EQ(shell::CaptionTags(true, true), "[VIEWER] [ECF] ");
}

TEST(ReaderStartUp, SplashBarMovesWhenTheReaderNamesItsDatabase) {
  const QString key = QString::fromLatin1(Registry::kSettingsKey);
  for (const char* value : {"", "/data/archive.dat"}) {
    SCOPED_TRACE(value);
    // Without the settings file no TvDatabase value from an earlier round or test can decide the
    // layout; the empty case then runs with the value absent, not stored as an empty string.
    QFile::remove(testsupport::settingsDir() + "/Velmora/Sortavo 5.conf");
    if (*value) Registry::SetString(HKEY_CURRENT_USER, key, "TvDatabase", value);
    frmSplash::ArrangeSplash();
    const QRect bar = frmSplash::Instance()->TrovProgressBar->geometry();
    EXPECT_EQ(bar.width(), *value ? 164 : 252);
    EXPECT_EQ(bar.y(), *value ? 209 : 216);
    frmSplash::Unload();
  }
}

// No check or conversion; a missing configured database runs the Open
// database command instead of the open.
TEST(ReaderStartUp, FirstActivationOpensWithoutCheck) {
  QStringList calls;
  auto& h = shell::Hooks();
  h.dbCheckVersion = [&](const QString&, bool) { calls << "check"; return true; };
  h.addMemoSupport = [&](const QString&) { calls << "memo"; return true; };
  h.dbInitialise = [&](const QString&) { calls << "open"; return true; };
  h.openDatabaseCommand = [&] { calls << "open command"; };
  const QString dir = testsupport::makeScratchDir("reader");
  const QString key = QString::fromLatin1(Registry::kSettingsKey);
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists);
    calls.clear();
    // The flag is global. Left true by the first round, it would let the wait below end at once,
    // before the second start-up had done anything.
    g_bActivated = false;
    const QString path = dir + (exists ? "/there.dat" : "/missing.dat");
    // An empty file is enough, because the hook that would open it only records the call.
    if (exists) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Registry::SetString(HKEY_CURRENT_USER, key, "Database", path);
    frmMain main;
    shell::MainStartup startup(main);
    startup.Create(true);
    // The activation may come after Create returns, so this runs the event loop until the flag is
    // set, for at most 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(g_bActivated, 30000);
    // Comparing the whole list also proves what did not run: a "check" or "memo" entry would make
    // it differ.
    EXPECT_EQ(calls, QStringList{exists ? "open" : "open command"});
    EXPECT_TRUE(main.windowTitle().contains("[VIEWER] "));
    EXPECT_FALSE(main.Folders().lvFolders->dragEnabled());
    // The contents criteria are always there: the text the main program
    // recognised is searched without an engine of the reader's own.
    ASSERT_NE(startup.Search(), nullptr);
    dlgSearch& search = *startup.Search();
    for (QWidget* w : {static_cast<QWidget*>(search.frameContents),
                       static_cast<QWidget*>(search.lblContents),
                       static_cast<QWidget*>(search.txtOcr),
                       static_cast<QWidget*>(search.txtBarcode),
                       static_cast<QWidget*>(search.lblBarcode)}) {
      EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
  }
  // The hooks refer to the local list of calls, so they must be gone before the test returns.
  shell::Hooks() = {};
  shell::CloseMessageWindow();
}

}  // namespace
