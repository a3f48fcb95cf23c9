// The search commands: words by number, the date range, and the simple
// search through the real dialog, lists and archive.
#include "commandserver/ecf_search_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include "commandserver/ecf_state.h"
#include "database/state/database_globals.h"
#include "folders/folders_test_util.h"
#include "folders/main_folders.h"
#include "foundations/program_state/occupied.h"
#include "foundations/test_colour_log.h"
#include "search/dlg_search.h"
#include "search/dlg_search_msg.h"
#include "search/search_hooks.h"
#include "search/search_run.h"
#include "testsupport/message_box_answerer.h"

namespace {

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
    for (QTreeWidget* list : {part.lvFolders, part.lvSearchResults, part.lvFake})
      list->setColumnCount(3);
    search::Hooks().mainFolders = [this] { return &part; };
    part.hooks.isSearching = [this] { return last && last->m_bIsSearching; };
    hooks.mainWindow = &window;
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

TEST(EcfSearchCommands, SimpleSearchRunsUnloadsAndFreesTheWindow) {
  Server s;
  folderstest::Add(s.db, folderstest::Row("Invoice %s \"x\" [a", 0));
  folderstest::Add(s.db, folderstest::Row("Letter", 0));
  g_lEcfFolderId = 77;
  ColourLog log;
  int windows = 0;
  QTimer watch;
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
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(s.last.isNull());  // unloaded

  // Silent: no searching window; a search without hits still answers.
  windows = 0;
  watch.start(0);
  EXPECT_EQ(ECF::SimpleSearch("nothing-here", true, s.hooks), ECF::ECF_OK);
  watch.stop();
  EXPECT_EQ(windows, 0);
  EXPECT_EQ(s.loads, 2);
  EXPECT_TRUE(s.names().isEmpty());
  EXPECT_EQ(s.part.m_sSearchResultInfo, "Search results: No documents were found");

  // 10,000 characters.
  EXPECT_EQ(ECF::SimpleSearch(QString(10000, 'q'), true, s.hooks), ECF::ECF_OK);
  EXPECT_TRUE(s.names().isEmpty());
  EXPECT_FALSE(g_bOccupied);
  g_lEcfFolderId = 0;
}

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

}  // namespace
