// The search command on real lists and a real archive: nothing while busy,
// a cancel that searches nothing, and a search whose first hit is shown.
#include "search/search_command.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include "folders/list_view.h"

#include "folders/folders_test_util.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "search/dlg_search.h"
#include "search/dlg_search_msg.h"
#include "search/search_run.h"

namespace {

// Wires a main window, its lists, an archive and the dialog together. The hooks record what the
// viewer is told: a picture's id when an entry is shown, 0 when it is cleared.
struct Window {
  QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  QWidget main;
  folders::MainFolders part{&main};
  QPointer<dlgSearch> dialog = new dlgSearch(&main);
  QList<std::int32_t> shown;  // the items lvActiveRef_ItemAction got (0: none)
  int asked = 0;

  Window() {
    search::SearchRun::SetPumpInterval(0);
    g_dbMain = db;
    part.hooks.database = [this] { return &db; };
    part.hooks.isSearching = [this] { return dialog && dialog->m_bIsSearching; };
    part.hooks.loadPicture = [this](std::int32_t id) { shown << id; };
    part.hooks.deInitViewer = [this] { shown << 0; };
    for (folders::ListView* list : {part.lvFolders, part.lvSearchResults, part.lvFake})
      list->setColumnCount(3);
    dialog->mainFolders = &part;
    dialog->lvRealRef = part.lvSearchResults;
    dialog->lvFakeRef = part.lvFake;
    main.resize(400, 400);
    main.show();
  }
  // The dialog goes first, while the part and the lists it points at still exist. The globals are
  // reset so that the next test starts idle and without this archive.
  ~Window() {
    delete dialog;
    g_dbMain = dao::Database();
    g_bOccupied = false;
  }
  // Runs the command; `act` works the dialog once it is up.
  void run(const std::function<void(dlgSearch&)>& act) {
    // Queued before the command starts, this fires inside the dialog's own event loop, as exec
    // does not return until the dialog is closed.
    QTimer::singleShot(0, [this, act] {
      ++asked;
      EXPECT_TRUE(g_bOccupied);  // busy while the dialog is up
      if (dialog && dialog->isVisible()) act(*dialog);
    });
    search::SearchDocuments(&main, [this] { return dialog.data(); });
  }
};

TEST(SearchCommand, BusyDoesNothing) {
  Window w;
  g_bOccupied = true;
  w.run([](dlgSearch& d) { d.CancelButton_Click(0); });
  EXPECT_EQ(w.asked, 0);
  EXPECT_TRUE(g_bOccupied);
  // The queued timer fires here, with the flag still set and the dialog not up, so it only counts.
  // It captures the fixture and so must run before w is destroyed.
  QCoreApplication::processEvents();
  g_bOccupied = false;
}

TEST(SearchCommand, CancelSearchesNothingAndFreesTheWindow) {
  Window w;
  folderstest::Add(w.db, folderstest::Row("doc", 0));
  w.part.m_sSearchResultInfo = "before";
  // With no search mode chosen, ShowFirstHit may move the focus but never reaches the item action,
  // so neither viewer hook is called.
  w.run([](dlgSearch& d) { d.CancelButton_Click(0); });
  EXPECT_EQ(w.asked, 1);
  EXPECT_FALSE(g_bOccupied);
  EXPECT_EQ(w.part.m_sSearchResultInfo, "before");
  EXPECT_TRUE(w.shown.isEmpty());  // the viewer is left as it was
}

TEST(SearchCommand, SimpleSearchShowsTheFirstHit) {
  Window w;
  const auto a = folderstest::Add(w.db, folderstest::Row("alpha invoice", 0));
  folderstest::Add(w.db, folderstest::Row("beta invoice", 0));
  bool windowSeen = false;
  QTimer watch;
  // The searching window exists only while RunChosenSearch runs, so a timer looks for it whenever
  // events are pumped. The flag is only ever set, never cleared, so one sighting is enough.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* t : QApplication::topLevelWidgets())
      windowSeen |= qobject_cast<dlgSearchMsg*>(t) && t->isVisible();
  });
  watch.start(0);
  w.run([](dlgSearch& d) {
    d.cmdSimpleSearch_Click();
    d.txtSimpleSearch->setText("invoice");
    d.OkButton_Click(1);
  });
  watch.stop();
  EXPECT_TRUE(windowSeen);
  EXPECT_FALSE(g_bOccupied);
  EXPECT_EQ(w.part.lvSearchResults->topLevelItemCount(), 2);
  EXPECT_EQ(w.part.m_sSearchResultInfo, "Search results: ( 2 documents and 0 folders found )");
  EXPECT_EQ(w.part.lvActiveRef, w.part.lvSearchResults);
  ASSERT_FALSE(w.shown.isEmpty());
  // Both rows hold "invoice"; alpha sorts before beta, so its id is the one shown.
  EXPECT_EQ(w.shown.last(), a);

  // No hits: the viewer is cleared.
  w.shown.clear();
  // The same dialog is used again and still has its simple mode, so only the text is set.
  w.run([](dlgSearch& d) {
    d.txtSimpleSearch->setText("nothing");
    d.OkButton_Click(1);
  });
  EXPECT_EQ(w.part.m_sSearchResultInfo, "Search results: No documents were found");
  ASSERT_FALSE(w.shown.isEmpty());
  // An empty list makes FirstListEntry return null, which ends in deInitViewer and its 0.
  EXPECT_EQ(w.shown.last(), 0);
}

TEST(SearchCommand, AdvancedSearchFromTheDialog) {
  Window w;
  folderstest::Add(w.db, folderstest::Row("tax 2004", 0));
  folderstest::Add(w.db, folderstest::Row("other", 0));
  w.run([](dlgSearch& d) {
    d.cmdAdvSearch_Click();
    d.txtName->setEditText("tax");
    // The advanced query has a date condition even when only a name is typed, so the range is
    // opened wide around the rows.
    d.dtFrom->setDate(QDate(2000, 1, 1));
    d.dtTo->setDate(QDate(2010, 1, 1));
    d.OkButton_Click(0);
  });
  ASSERT_EQ(w.part.lvSearchResults->topLevelItemCount(), 1);
  EXPECT_EQ(w.part.lvSearchResults->topLevelItem(0)->text(0), "tax 2004");
  EXPECT_FALSE(g_bOccupied);
}

}  // namespace
