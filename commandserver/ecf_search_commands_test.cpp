// The search commands: words by number, the date range, and the simple
// search through the real dialog, lists and archive.
#include "commandserver/ecf_search_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include "folders/list_view.h"

#include "commandserver/ecf_state.h"
#include "folders/folder_paths.h"
#include "folders/folders_test_util.h"
#include "folders/main_folders.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/test_colour_log.h"
#include "search/dlg_search.h"
#include "search/dlg_search_msg.h"
#include "search/search_hooks.h"
#include "search/search_run.h"
#include "testsupport/message_box_answerer.h"

namespace {

// Numbers 1 to 4 land in slots 0 to 3, so 4 stores "w4" at index 3. The list has a slot at index 4
// too, which no number may reach: 5 is refused, and the last check would catch a bound one too
// wide.
TEST(EcfSearchCommands, SearchWordByNumber) {
  ECF::ClearSearchDescription();
  const struct {
    std::int16_t n;
    ECF::EcfResult result;
  } cases[] = {{0, 7}, {5, 7}, {-1, 7}, {1, 0}, {4, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ECF::SetSearchWord(c.n, QStringLiteral("w%1").arg(c.n)), c.result) << c.n;
  EXPECT_EQ(g_asEcfSearchWord[0], "w1");
  EXPECT_EQ(g_asEcfSearchWord[3], "w4");
  EXPECT_TRUE(g_asEcfSearchWord[1].isEmpty());
  EXPECT_TRUE(g_asEcfSearchWord[4].isEmpty());
}

// Both texts are checked before either is stored. The last case shows it: its first date is good,
// yet the empty second one leaves the kept range alone.
TEST(EcfSearchCommands, DatesNeedRealDaysInAnyOrder) {
  ECF::ClearSearchDescription();
  const struct {
    const char *first, *last;
    ECF::EcfResult result;
  } cases[] = {
      {"20041231", "20040101", 0},  // any order
      {"20990101", "21001231", 0},  // kept as given, never two-digit years
      {"20041301", "20041231", 7},  // month 13
      {"20040230", "20041231", 7},  // no 30 February
      {"2004011", "20041231", 7},
      {"2004O101", "20041231", 7},
      {"00000101", "20041231", 7},
      {"20040101", "", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // Known values before each case: a refused pair must leave the text "before" and the flag
    // false, not merely return 7.
    g_sEcfSearchFrom = "before";
    g_bEcfSearchDates = false;
    EXPECT_EQ(ECF::SetSearchDates(c.first, c.last), c.result);
    EXPECT_EQ(g_bEcfSearchDates, c.result == 0);
    EXPECT_EQ(g_sEcfSearchFrom, c.result == 0 ? QString(c.first) : QString("before"));
    if (c.result == 0) {
      EXPECT_EQ(g_sEcfSearchTo, QString(c.last));
    }
  }
}

// A real archive, folder part and search dialog behind the hooks the commands take. The window is
// declared before the part that is built on it, so it also outlives the part when the members are
// destroyed in reverse order.
struct Server {
  QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  QWidget window;
  folders::MainFolders part{&window};
  QPointer<dlgSearch> last;
  int loads = 0;
  ECF::SearchCommandHooks hooks;

  Server() {
    search::SearchRun::SetPumpInterval(0);
    g_dbMain = db;
    for (folders::ListView* list : {part.lvFolders, part.lvSearchResults, part.lvFake})
      list->setColumnCount(3);
    search::Hooks().mainFolders = [this] { return &part; };
    part.hooks.isSearching = [this] { return last && last->m_bIsSearching; };
    hooks.mainWindow = &window;
    // Creates a dialog only when none is alive. The QPointer goes null once the dialog is deleted,
    // so the next call makes a new one and loads counts how often that happened.
    hooks.loadDialog = [this]() -> dlgSearch* {
      if (!last) {
        last = new dlgSearch(&window);
        ++loads;
      }
      return last;
    };
    window.resize(400, 400);
    window.show();
  }
  // The global hook captures this object and must go with it. A dialog whose deferred deletion has
  // not run yet is deleted here, while the part and the window still exist.
  ~Server() {
    search::Hooks().mainFolders = nullptr;
    delete last;
    g_dbMain = dao::Database();
  }
  QStringList names() const {
    QStringList out;
    for (int i = 0; i < part.lvSearchResults->topLevelItemCount(); ++i)
      out << part.lvSearchResults->topLevelItem(i)->text(0);
    return out;
  }
};

// The search text carries quotes, a %s and an open bracket, none of which may upset the query or
// the log: only the row holding them is found, not "Letter".
TEST(EcfSearchCommands, SimpleSearchRunsUnloadsAndFreesTheWindow) {
  Server s;
  folderstest::Add(s.db, folderstest::Row("Invoice %s \"x\" [a", 0));
  folderstest::Add(s.db, folderstest::Row("Letter", 0));
  g_lEcfFolderId = 77;
  ColourLog log;
  int windows = 0;
  QTimer watch;
  // Runs whenever the search pumps events, and counts sightings of a visible searching window
  // rather than windows. One window seen on five ticks gives 5, so the test asks only for more
  // than 0, or for exactly 0 when silent.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<dlgSearchMsg*>(w) && w->isVisible()) ++windows;
  });
  watch.start(0);
  EXPECT_EQ(ECF::SimpleSearch("\"%s \"\"x\" [a", false, s.hooks), ECF::ECF_OK);
  watch.stop();
  EXPECT_EQ(s.names(), (QStringList{"Invoice %s \"x\" [a"}));
  EXPECT_GT(windows, 0);
  EXPECT_FALSE(g_bOccupied);
  EXPECT_EQ(g_lEcfFolderId, 77);
  EXPECT_TRUE(log.has("ECF: Simple Search query.", LOG_NOTICE));
  // finishSearch only asks for the deletion with deleteLater. No event loop runs here to carry it
  // out, so the pending deletions are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(s.last.isNull());  // unloaded

  // Silent: no searching window; a search without hits still answers.
  windows = 0;
  watch.start(0);
  EXPECT_EQ(ECF::SimpleSearch("nothing-here", true, s.hooks), ECF::ECF_OK);
  watch.stop();
  EXPECT_EQ(windows, 0);
  // The second search had to load a new dialog, as the first one was unloaded.
  EXPECT_EQ(s.loads, 2);
  EXPECT_TRUE(s.names().isEmpty());
  EXPECT_EQ(s.part.m_sSearchResultInfo, "Search results: No documents were found");

  // 10,000 characters.
  EXPECT_EQ(ECF::SimpleSearch(QString(10000, 'q'), true, s.hooks), ECF::ECF_OK);
  EXPECT_TRUE(s.names().isEmpty());
  EXPECT_FALSE(g_bOccupied);
  g_lEcfFolderId = 0;
}

// Silent suppresses the searching window, not the error box. The answerer closes that box, which
// would otherwise wait for a user, and the command still returns ECF_OK because its result does
// not depend on the search.
TEST(EcfSearchCommands, SimpleSearchWithoutDatabaseStillAnswers) {
  Server s;
  g_dbMain = dao::Database();
  testsupport::MessageBoxAnswerer answer;
  ColourLog log;
  EXPECT_EQ(ECF::SimpleSearch("x", true, s.hooks), ECF::ECF_OK);
  ASSERT_EQ(answer.boxes().size(), 1);
  EXPECT_TRUE(answer.boxes()[0].text.contains("91"));
  EXPECT_TRUE(log.has("Error executing search query: Code 91", LOG_ERROR));
  EXPECT_FALSE(g_bOccupied);
}

// The advanced search over the kept description: flags, the folder a path
// or the main window gives, the dates as dates; the command's folder comes
// back afterwards.
TEST(EcfSearchCommands, SearchTakesTheDescriptionFlagsAndFolder) {
  // The archive: folder A holds "Tax 1950" and the folder Sub, Sub holds "Tax sub", and B holds
  // "Tax b". The getParent hook makes B the folder on show.
  Server s;
  const std::int32_t a = folderstest::AddFolder(s.db, "A");
  const std::int32_t sub = folderstest::AddFolder(s.db, "Sub", a);
  const std::int32_t b = folderstest::AddFolder(s.db, "B");
  folderstest::Add(s.db, folderstest::Row("Tax 1950", a, false, {}, "19500301"));
  folderstest::Add(s.db, folderstest::Row("Tax sub", sub));
  folderstest::Add(s.db, folderstest::Row("Tax b", b));
  s.hooks.virtualPathId = [&](const QString& path) { return folders::VirtualPathId(s.db, path); };
  s.hooks.getParent = [&] { return b; };
  g_sOpenDatabase = s.path;  // the pickers take the archive's date range
  g_bEcfMode = true;         // the search takes the command's folder

  struct Case {
    const char* name;
    std::int16_t flags;
    const char* path;
    const char* from;  // "": no date range
    QStringList hits;
  };
  // Flag 2 lets "tax" match inside a name, 4 limits the search to a folder and 1 asks for folders
  // only. With 2 | 4 and "\A" the folder is A, so "Tax 1950" and "Tax sub" from its subfolder are
  // found, but not "Tax b". The missing path resolves to no folder, and the expected hits are then
  // those of the whole archive.
  const Case cases[] = {
      {"tax", 2, "", "", {"Tax 1950", "Tax b", "Tax sub"}},
      {"tax", 0, "", "", {}},  // exact
      {"Tax b", 0, "", "", {"Tax b"}},
      {"tax", 2 | 4, "\\A", "", {"Tax 1950", "Tax sub"}},
      {"tax", 2, "\\A", "", {"Tax 1950", "Tax sub"}},  // a path limits whatever 0x04 says
      {"tax", 2 | 4, "", "", {"Tax b"}},               // the folder the window shows
      {"tax", 2 | 4, "\\", "", {"Tax b"}},
      {"tax", 2, "\\Missing", "", {"Tax 1950", "Tax b", "Tax sub"}},
      {"", 1 | 2, "", "", {"A", "B", "Sub"}},
      // A year outside any two-digit window stays in its century.
      {"tax", 2, "", "19500101", {"Tax 1950"}},
  };
  ColourLog log;
  for (const Case& c : cases) {
    ECF::ClearSearchDescription();
    g_bEcfSearchAllFolders = true;
    g_sEcfSearchName = c.name;
    if (*c.from) {
      // The range runs to the end of the same year: "19500101" gives 19500101 to 19501231, which
      // holds the row dated 19500301.
      ASSERT_EQ(ECF::SetSearchDates(c.from, QString(c.from).left(4) + "1231"), ECF::ECF_OK);
    }
    // A value that is none of the folders searched, so the check after the search proves that the
    // command's folder was put back.
    g_lEcfFolderId = 77;
    EXPECT_EQ(ECF::Search(c.flags, c.path, true, s.hooks), ECF::ECF_OK);
    QStringList hits = s.names();
    // The order of the hits is not under test; the expected lists are written in sorted order.
    hits.sort();
    EXPECT_EQ(hits.join("|").toStdString(), c.hits.join("|").toStdString()) << c.name << " " << c.flags << " " << c.path;
    EXPECT_EQ(g_lEcfFolderId, 77);
    EXPECT_FALSE(g_bOccupied);
    // A path of at most one character is "" or "\" and leaves the choice to flag 4. A longer one
    // turns the setting off even with the flag clear, as with flags 2 and "\A".
    EXPECT_EQ(g_bEcfSearchAllFolders, (c.flags & 4) == 0 && QString(c.path).size() <= 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.last.isNull());
  }
  EXPECT_TRUE(log.has("ECF: Search query.", LOG_NOTICE));

  // A first date after the last is taken; no dated row lies between.
  ECF::ClearSearchDescription();
  g_sEcfSearchName = "tax";
  ASSERT_EQ(ECF::SetSearchDates("20051231", "20040101"), ECF::ECF_OK);
  EXPECT_EQ(ECF::Search(2, "", true, s.hooks), ECF::ECF_OK);
  EXPECT_TRUE(s.names().isEmpty());
  // These globals outlive the test, so they are reset for the tests that follow.
  g_lEcfFolderId = 0;
  g_sOpenDatabase.clear();
  g_bEcfMode = false;
  ECF::ClearSearchDescription();
}

}  // namespace
