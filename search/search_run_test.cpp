// The run frame on a real archive, real lists and real boxes: entries and
// their cells, the summary, the abort question, the end on failure and
// damaged rows.
#include "search/search_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include "folders/list_view.h"
#include <QPushButton>

#include "folders/folders_test_util.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/test_colour_log.h"
#include "search/dlg_search.h"
#include "search/dlg_search_msg.h"
#include "testsupport/message_box_answerer.h"

namespace {

using folderstest::Add;
using folderstest::AddFolder;
using folderstest::Row;
using testsupport::MessageBoxAnswerer;

const QString kAllRows = QStringLiteral(
    "SELECT ID, Name, Date, Parent, IsFolder, Template1, Page FROM Folders ORDER BY ID");

// The main window's lists and a search dialog over a real archive.
struct Lists {
  QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  QWidget client;
  folders::MainFolders part{&client};
  QPointer<dlgSearch> dialog = new dlgSearch;

  Lists() {
    search::SearchRun::SetPumpInterval(0);
    part.hooks.isSearching = [this] { return dialog && dialog->m_bIsSearching; };
    for (folders::ListView* list : {part.lvFolders, part.lvSearchResults, part.lvFake}) {
      list->setGeometry(0, 30, 300, 300);
      list->setColumnCount(3);
    }
    part.tsListView->setGeometry(0, 0, 300, 24);
    dialog->mainFolders = &part;
    dialog->lvRealRef = part.lvSearchResults;
    dialog->lvFakeRef = part.lvFake;
    client.resize(320, 340);
    client.show();
  }
  ~Lists() { delete dialog; }

  // Runs every row (or those `accept` takes) and ends normally when the run
  // is still on.
  search::SearchRun& runAll(search::SearchRun& run,
                            const std::function<bool(const search::HitRow&)>& accept = {}) {
    run.Start();
    dao::Recordset rs = db.openForwardOnly(kAllRows);
    search::RunRows(run, rs, accept);
    if (run.Running()) run.End();
    return run;
  }
  folders::ListRow* entry(const QString& key) {
    return folders::KeysOf(part.lvSearchResults).find(key);
  }
  int count() const { return part.lvSearchResults->topLevelItemCount(); }
};

TEST(SearchRun, EntriesTheirCellsAndTheSummary) {
  Lists s;
  const auto mail = AddFolder(s.db, "Mail");
  const auto invoices = AddFolder(s.db, "Invoices");
  const auto y2004 = AddFolder(s.db, "2004", invoices);
  const auto root = AddFolder(s.db, "");
  const auto letter = Add(s.db, Row("Letter", mail, false, {}, "20040105"));
  const auto head = Add(s.db, Row("Invoice", y2004, false, "MP", "20040301"));
  Add(s.db, Row("page three", y2004, false, QStringLiteral("MC%1").arg(head), "20040301", 3));
  Add(s.db, Row("page three again", y2004, false, QStringLiteral("MC%1").arg(head), "", 3));
  Add(s.db, Row("bad page", y2004, false, "MCx", "", 2));
  const auto loose = Add(s.db, Row("Loose", 0, false, "FFSTR_PDF", ""));
  const auto top = Add(s.db, Row("At the root", root, false, "FFSTR_TXT"));
  ColourLog log;

  search::SearchRun run(s.dialog, &s.db, false);
  s.runAll(run);

  // Folders 4, documents 7 (the duplicate page and "MCx" counted, not listed).
  EXPECT_EQ(run.Folders(), 4);
  EXPECT_EQ(run.Documents(), 7);
  EXPECT_EQ(s.count(), 9);
  EXPECT_EQ(s.part.m_sSearchResultInfo, "Search results: ( 7 documents and 4 folders found )");
  EXPECT_EQ(s.part.tsListView->currentIndex(), 1);
  EXPECT_TRUE(log.has("done: 11 matching items.", LOG_INFO));
  EXPECT_FALSE(s.dialog->m_bIsSearching);
  EXPECT_FALSE(s.part.lvSearchResults->isHidden());
  EXPECT_TRUE(s.part.lvFake->isHidden());
  EXPECT_TRUE(s.part.lvSearchResults->updatesEnabled());

  struct Cell {
    QString key, text, location, date, dateKey;
    std::int32_t tag;
    int image;
  };
  const QString nul(QChar(0));
  const Cell cells[] = {
      {"FK" + QString::number(mail), "Mail", "", " ", "DT", mail, 1},
      {"FK" + QString::number(y2004), "2004", "\\Invoices", " ", "DT", y2004, 1},
      {"PK" + QString::number(letter), "Letter", "\\Mail", "05-01-2004", "DT20040105", letter, 2},
      {"MK" + QString::number(head), "Invoice - 01", "\\Invoices\\2004", "01-03-2004",
       "DT20040301", head, 9},
      {"MK" + QString::number(head) + nul + "3", "Invoice - 03", "\\Invoices\\2004", "01-03-2004",
       "DT20040301", head, 9},
      {"PY" + QString::number(loose), "Loose", "", "", "DT", loose, 4},
      {"TY" + QString::number(top), "At the root", "\\", "05-01-2004", "DT20040105", top, 6},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(c.text.toStdString());
    folders::ListRow* item = s.entry(c.key);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), c.text);
    EXPECT_EQ(item->text(1), c.location);
    EXPECT_EQ(folders::KeyOf(item, 1), c.key);
    EXPECT_EQ(folders::KeyOf(item, 2), c.dateKey);
    EXPECT_EQ(folders::TagOf(item).toInt(), c.tag);
    EXPECT_EQ(folders::ImageOf(item), c.image);
    EXPECT_FALSE(item->isSelected());
    if (c.date != "05-01-2004" && c.date != "01-03-2004") EXPECT_EQ(item->text(2), c.date);
    else EXPECT_FALSE(item->text(2).trimmed().isEmpty());
  }
}

TEST(SearchRun, NoHitsStillSwitchesTabAndFoldersOnlyCountsFolders) {
  Lists s;
  AddFolder(s.db, "A");
  AddFolder(s.db, "B");
  Add(s.db, Row("doc", 0));
  {
    search::SearchRun run(s.dialog, &s.db, false);
    s.runAll(run, [](const search::HitRow&) { return false; });
    EXPECT_EQ(s.part.m_sSearchResultInfo, "Search results: No documents were found");
    EXPECT_EQ(s.part.tsListView->currentIndex(), 1);
    EXPECT_EQ(s.count(), 0);
  }
  search::SearchRun run(s.dialog, &s.db, true);
  s.runAll(run, [](const search::HitRow& r) { return search::IsFolderRow(r); });
  EXPECT_EQ(s.part.m_sSearchResultInfo, "Search results: ( 2 folders found )");
}

// The searching window's button and close box ask; No goes on, Yes stops
// with the hits found so far.
TEST(SearchRun, AbortQuestionNoGoesOnYesStops) {
  Lists s;
  for (int i = 0; i < 8; ++i) Add(s.db, Row(QStringLiteral("doc %1").arg(i), 0));
  dlgSearchMsg msg(s.dialog);
  msg.show();
  ColourLog log;
  MessageBoxAnswerer answer({QMessageBox::No, QMessageBox::Yes});
  int rows = 0;
  search::SearchRun run(s.dialog, &s.db, false);
  s.runAll(run, [&](const search::HitRow&) {
    ++rows;
    if (rows == 2) QTest::mouseClick(msg.cmdCancel, Qt::LeftButton);
    if (rows == 5) msg.close();  // refused: it only asks the search to stop
    return true;
  });
  ASSERT_EQ(answer.boxes().size(), 2);
  EXPECT_EQ(answer.boxes()[0].text, "Do you wish to abort?");
  EXPECT_EQ(answer.boxes()[0].title, "Abort?");
  EXPECT_TRUE(msg.isVisible());
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(s.count(), 5);
  EXPECT_TRUE(log.has("Cancelled 5 matching items.", LOG_INFO));
  EXPECT_EQ(s.part.m_sSearchResultInfo, "Search results: ( 5 documents and 0 folders found )");
  EXPECT_FALSE(s.dialog->m_bIsSearching);
}

// A failure that cannot be skipped ends the run with box 428 and its
// number; the entries so far stay, no summary, no tab switch.
TEST(SearchRun, EndOnFailureKeepsEntriesAndShowsTheNumber) {
  Lists s;
  for (int i = 0; i < 3; ++i) Add(s.db, Row(QStringLiteral("doc %1").arg(i), 0));
  s.part.m_sSearchResultInfo = "before";
  ColourLog log;
  MessageBoxAnswerer answer;
  search::SearchRun run(s.dialog, &s.db, false);
  run.Start();
  dao::Recordset rs = s.db.openForwardOnly(kAllRows);
  ASSERT_TRUE(run.AddHit(search::ReadHitRow(rs)));
  EXPECT_TRUE(run.Fail(3061));  // skipped while searching
  rs.moveNext();
  ASSERT_TRUE(run.AddHit(search::ReadHitRow(rs)));
  EXPECT_FALSE(run.Fail(91));
  EXPECT_FALSE(run.Running());
  EXPECT_TRUE(log.has("Error executing search query: Code 3061", LOG_ERROR));
  EXPECT_TRUE(log.has("Error executing search query: Code 91", LOG_ERROR));
  ASSERT_EQ(answer.boxes().size(), 1);
  EXPECT_TRUE(answer.boxes()[0].text.startsWith("An error occurred while searching."));
  EXPECT_TRUE(answer.boxes()[0].text.contains("91"));
  EXPECT_EQ(s.count(), 2);
  EXPECT_EQ(s.part.m_sSearchResultInfo, "before");
  EXPECT_EQ(s.part.tsListView->currentIndex(), 0);
  EXPECT_FALSE(s.dialog->m_bIsSearching);
  EXPECT_TRUE(s.part.lvSearchResults->updatesEnabled());
  EXPECT_FALSE(s.dialog->OkButton[0]->isHidden());  // the inputs are back
  run.End();  // nothing more after the end
  EXPECT_EQ(s.part.m_sSearchResultInfo, "before");
}

// Damaged rows: a Parent cycle, a dangling Parent, a Null name, a junk date,
// a page without Page. Each is logged, the run goes on.
TEST(SearchRun, DamagedRowsAreLoggedAndTheRunGoesOn) {
  Lists s;
  const auto x = AddFolder(s.db, "X");
  const auto y = AddFolder(s.db, "Y", x);
  folderstest::SetParent(s.db, x, y);
  const auto inCycle = Add(s.db, Row("in cycle", y));
  const auto inCycle2 = Add(s.db, Row("in cycle too", y));
  const auto dangling = Add(s.db, Row("dangling", 0));
  folderstest::SetParent(s.db, dangling, 99999);
  const auto nameless = Add(s.db, Row("tmp", 0));
  s.db.execute("UPDATE Folders SET Name = NULL WHERE ID = ?1", {nameless});
  const auto junk = Add(s.db, Row("junk date", 0, false, {}, "20xx13yy"));
  const auto head = Add(s.db, Row("Head", 0, false, "MP"));
  const auto page = Add(s.db, Row("page", 0, false, QStringLiteral("MC%1").arg(head)));
  s.db.execute("UPDATE Folders SET Page = NULL WHERE ID = ?1", {page});
  const auto self = AddFolder(s.db, "Self");
  folderstest::SetParent(s.db, self, self);
  const auto underSelf = Add(s.db, Row("under self", self));
  const auto last = Add(s.db, Row("last", x));
  ColourLog log;

  search::SearchRun run(s.dialog, &s.db, false);
  s.runAll(run);

  EXPECT_FALSE(run.Running());
  EXPECT_EQ(s.part.tsListView->currentIndex(), 1);  // a normal end
  EXPECT_EQ(s.entry("PK" + QString::number(inCycle))->text(1), "");
  EXPECT_EQ(s.entry("PK" + QString::number(inCycle2))->text(1), "");
  EXPECT_EQ(s.entry("PK" + QString::number(dangling))->text(1), "");
  EXPECT_EQ(s.entry("PK" + QString::number(nameless))->text(0), "");
  EXPECT_EQ(folders::KeyOf(s.entry("PK" + QString::number(junk)), 2), "DT20xx13yy");
  EXPECT_EQ(s.entry("PK" + QString::number(underSelf))->text(1), "\\Self");
  EXPECT_EQ(s.entry("PK" + QString::number(last))->text(1), "");
  EXPECT_EQ(run.Documents(), 9);  // the page without Page counts
  int cycleLines = 0;
  for (const auto& line : log.lines())
    if (line == qMakePair(QStringLiteral("Error executing search query: Code 3021"), LOG_ERROR))
      ++cycleLines;
  // Each hit in the damaged tree says so: two in the cycle, one dangling, one
  // more under X (X's own entry has no parent problem: Y is its parent).
  EXPECT_GE(cycleLines, 4);
  EXPECT_TRUE(log.has("Error executing search query: Code 94", LOG_ERROR));
}

// A hit on a later page leads with its head's Name, whether the head was a
// hit of the same run before it or not; a head whose Name is Null says so
// for every hit on its pages.
TEST(SearchRun, PageHitsLeadWithTheirHeadsName) {
  Lists s;
  struct Head {
    const char* name;  // nullptr: Null
    bool hit;          // the head itself is a hit, listed before its pages
    QString lead;      // what its pages' texts start with
  } heads[] = {
      {"Invoice", true, "Invoice"},
      {"Contract", false, "Contract"},
      {"", true, ""},
      {nullptr, true, ""},
      {nullptr, false, ""},
  };
  std::vector<std::int32_t> ids;
  QSet<std::int32_t> skipped;
  for (const Head& h : heads) {
    const auto head = Add(s.db, Row(QStringLiteral("tmp"), 0, false, "MP"));
    if (!h.name)
      s.db.execute("UPDATE Folders SET Name = NULL WHERE ID = ?1", {head});
    else
      s.db.execute("UPDATE Folders SET Name = ?2 WHERE ID = ?1", {head, QString::fromUtf8(h.name)});
    if (!h.hit) skipped.insert(head);
    for (int page : {2, 3})
      Add(s.db, Row(QStringLiteral("page"), 0, false, QStringLiteral("MC%1").arg(head), "", page));
    ids.push_back(head);
  }
  ColourLog log;

  search::SearchRun run(s.dialog, &s.db, false);
  s.runAll(run, [&](const search::HitRow& row) { return !skipped.contains(row.id.toInt()); });

  const QString nul(QChar(0));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    const QString head = QString::number(ids[i]);
    for (int page : {2, 3}) {
      folders::ListRow* item = s.entry("MK" + head + nul + QString::number(page));
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->text(0), heads[i].lead + QStringLiteral(" - 0%1").arg(page));
    }
    const QString unread = QStringLiteral("Unable to retreive name of multipage document [%1] !").arg(head);
    const auto said = std::count(log.lines().begin(), log.lines().end(), qMakePair(unread, LOG_ERROR));
    EXPECT_EQ(said, heads[i].name ? 0 : 2);
  }
}

// A list the user sorted gets the new entries in that order, once at the end.
TEST(SearchRun, SortedModeSortsAtTheEndAndStays) {
  Lists s;
  for (const char* name : {"delta", "alpha", "charlie", "bravo"}) Add(s.db, Row(name, 0));
  s.part.lvSearchResults_ColumnClick(1);
  ASSERT_TRUE(s.part.IsSortedMode(s.part.lvSearchResults));
  search::SearchRun run(s.dialog, &s.db, false);
  s.runAll(run);
  EXPECT_TRUE(s.part.IsSortedMode(s.part.lvSearchResults));
  QStringList names;
  for (int i = 0; i < s.count(); ++i) names << s.part.lvSearchResults->topLevelItem(i)->text(0);
  QStringList sorted = names;
  std::sort(sorted.begin(), sorted.end());
  QStringList reversed(sorted.rbegin(), sorted.rend());
  EXPECT_TRUE(names == sorted || names == reversed) << names.join(",").toStdString();
}

// The dialog deleted while the run pumps: the run ends quietly.
TEST(SearchRun, FillClockTakesTheListsShareOnlyWhileSet) {
  Lists s;
  const auto mail = AddFolder(s.db, "Mail");
  for (int i = 0; i < 40; ++i) Add(s.db, Row(QStringLiteral("Letter %1").arg(i), mail));
  std::chrono::nanoseconds fill{0};
  search::SearchRun::SetFillClock(&fill);
  const auto start = std::chrono::steady_clock::now();
  {
    search::SearchRun run(s.dialog, &s.db, false);
    s.runAll(run);
  }
  const auto whole = std::chrono::steady_clock::now() - start;
  search::SearchRun::SetFillClock(nullptr);
  EXPECT_EQ(s.count(), 41);
  EXPECT_GT(fill.count(), 0);
  EXPECT_LT(fill, whole);

  const auto kept = fill;
  search::SearchRun run(s.dialog, &s.db, false);
  s.runAll(run);
  EXPECT_EQ(s.count(), 41);
  EXPECT_EQ(fill, kept);
}

// Entries are gathered apart from the list; whatever runs while the run
// pumps events (a click, a channel command) finds every entry made so far
// in the list, each at its place.
TEST(SearchRun, WhatRunsMeanwhileSeesEveryEntryMadeSoFar) {
  Lists s;
  for (int i = 0; i < 6; ++i) Add(s.db, Row(QStringLiteral("doc %1").arg(i), 0));
  search::SearchRun run(s.dialog, &s.db, false);
  int rows = 0;
  QList<int> seen;  // the rows accepted, then the entries listed, at each look
  s.runAll(run, [&](const search::HitRow& row) {
    ++rows;
    const QString key = folders::ItemKey(folders::kPicturePrefix, row.id.toInt());
    QTimer::singleShot(0, [&, key] {
      seen << rows << s.count();
      folders::ListRow* entry = s.entry(key);
      seen << (entry && entry->index() >= 0 ? 1 : 0);
    });
    return true;
  });
  EXPECT_EQ(seen, QList<int>({1, 1, 1, 2, 2, 1, 3, 3, 1, 4, 4, 1, 5, 5, 1, 6, 6, 1}));
  EXPECT_EQ(s.count(), 6);
}

TEST(SearchRun, DialogGoneDuringTheRunEndsIt) {
  Lists s;
  for (int i = 0; i < 4; ++i) Add(s.db, Row(QStringLiteral("doc %1").arg(i), 0));
  search::SearchRun run(s.dialog, &s.db, false);
  int rows = 0;
  s.runAll(run, [&](const search::HitRow&) {
    // Closed while the run pumps events.
    if (++rows == 2) QTimer::singleShot(0, [&] { delete s.dialog; });
    return true;
  });
  EXPECT_TRUE(s.dialog.isNull());
  EXPECT_FALSE(run.Running());
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(s.count(), 2);
}

// The program disables its main window while a search runs: the hits found
// then are still new ones, drawn in the window-text colour, not in the grey
// of a disabled window that marks a hit already shown.
TEST(SearchRun, HitsFoundWhileTheWindowIsDisabledAreDrawnAsNewUntilShown) {
  Lists s;
  const QPalette& palette = s.part.lvSearchResults->palette();
  const QColor windowText = palette.color(QPalette::Active, QPalette::Text);
  const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
  ASSERT_NE(windowText, grey);
  const auto folder = AddFolder(s.db, "Bank");
  const auto first = Add(s.db, Row("bank transfer", folder));
  const auto second = Add(s.db, Row("bank transfer again", folder));

  search::SearchRun run(s.dialog, &s.db, false);
  s.client.setEnabled(false);
  s.runAll(run);
  s.client.setEnabled(true);
  ASSERT_EQ(s.count(), 3);
  for (int i = 0; i < s.count(); ++i)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(s.part.lvSearchResults->topLevelItem(i)->foreground(c).color(), windowText)
          << "entry " << i << ", cell " << c;

  // A hit shown turns grey; the others stay new.
  s.part.SelectTab(2);
  s.part.lvActiveRef_ItemAction(s.entry(QStringLiteral("PK%1").arg(first)));
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(s.entry(QStringLiteral("PK%1").arg(first))->foreground(c).color(), grey);
    EXPECT_EQ(s.entry(QStringLiteral("PK%1").arg(second))->foreground(c).color(), windowText);
  }
}

}  // namespace
