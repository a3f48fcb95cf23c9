// Both searches through the dialog on a real archive: what typed text
// finds, the barcode re-check, batches over a subtree, the simple search's
// terms and cancels, and the failures that end a search with its box.
#include "search/search_engines.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTimer>
#include "folders/list_view.h"

#include "folders/folders_test_util.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/ecf_folder_state.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/test_colour_log.h"
#include "search/dlg_search.h"
#include "search/search_run.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_child.h"

namespace {

using folderstest::Add;
using folderstest::AddFolder;
using folderstest::Row;
using testsupport::MessageBoxAnswerer;

// An archive with a parentless dialog wired to the part's lists. The tests call Search and
// SimpleSearch directly, without the modal loop, and read the outcome from the result list and the
// summary.
struct Archive {
  QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  QWidget client;
  folders::MainFolders part{&client};
  QPointer<dlgSearch> dialog = new dlgSearch;

  Archive() {
    search::SearchRun::SetPumpInterval(0);
    // The searches take their database from this global; the part's own hook returns the member.
    g_dbMain = db;
    part.hooks.isSearching = [this] { return dialog && dialog->m_bIsSearching; };
    part.hooks.database = [this] { return &db; };
    for (folders::ListView* list : {part.lvFolders, part.lvSearchResults, part.lvFake})
      list->setColumnCount(3);
    dialog->mainFolders = &part;
    dialog->lvRealRef = part.lvSearchResults;
    dialog->lvFakeRef = part.lvFake;
    dialog->SetUserMode(true);
    client.show();
  }
  // Command mode is reset here as well as in the test that sets it, because a failed ASSERT leaves
  // a test early.
  ~Archive() {
    delete dialog;
    g_dbMain = dao::Database();
    g_bEcfMode = false;
    g_lEcfFolderId = 0;
  }
  // Adds a document and sets its two text columns. An argument left out is a null QString and is
  // stored as NULL, while "" is stored as empty text; the searches can tell the two apart.
  std::int32_t doc(const QString& name, std::int32_t parent = 0, const QString& notes = {},
                   const QString& content = {}) {
    const auto id = Add(db, Row(name, parent));
    db.execute("UPDATE Folders SET Notes = ?1, Content = ?2 WHERE ID = ?3",
               {notes.isNull() ? QVariant() : QVariant(notes),
                content.isNull() ? QVariant() : QVariant(content), id});
    return id;
  }
  // Clears the criteria and opens the whole date range.
  void clear() {
    // The date condition is part of every advanced search, so the range has to be opened or rows
    // would drop out for their dates.
    dialog->DoRefresh();
    dialog->dtFrom->setDate(QDate(1990, 1, 1));
    dialog->dtTo->setDate(QDate(2030, 12, 31));
  }
  // Sorted by code point, so the expected lists do not depend on the order of the results: "150%"
  // comes before "50% off", and capitals before small letters.
  QStringList names() const {
    QStringList out;
    for (int i = 0; i < part.lvSearchResults->topLevelItemCount(); ++i)
      out << part.lvSearchResults->topLevelItem(i)->text(0);
    out.sort();
    return out;
  }
  std::string summary() const { return part.m_sSearchResultInfo.toStdString(); }
  QStringList byName(const QString& name, bool exact) {
    clear();
    dialog->txtName->setEditText(name);
    dialog->cbExact->setChecked(exact);
    dialog->Search();
    return names();
  }
  QStringList simple(const QString& text) {
    dialog->txtSimpleSearch->setText(text);
    dialog->SimpleSearch();
    return names();
  }
};

// A typed name becomes a LIKE pattern in which * ? # and [...] are wildcards, while % and _ are
// plain. "50%" therefore finds "150%" but not "500", and "Scan [A]" finds "Scan A", since [A]
// stands for the one letter A. An unclosed "[" after other text is plain, yet "[!" finds nothing.
TEST(SearchEngines, WhatTypedTextFinds) {
  Archive a;
  for (const char* n : {"O'Brien", "Tax", "50% off", "150%", "500", "a_b", "axb",
                        "tax return 2004", "Scan [A]", "Scan A", "AB", "Cabin"})
    a.doc(n);
  // An exact name is used as the whole pattern, otherwise it is put between stars: "ab" finds only
  // "AB" when exact, and "Cabin" too when not. Quotes around the text are dropped first.
  struct Case {
    QString name;
    bool exact;
    QStringList found;
  } cases[] = {
      {"O'Brien", false, {"O'Brien"}},
      {"\"Tax\"", true, {"Tax"}},
      {"50%", false, {"150%", "50% off"}},
      {"a_b", false, {"a_b"}},
      {"tax*2004", false, {"tax return 2004"}},
      {"Scan [", false, {"Scan [A]"}},
      {"Scan [A]", false, {"Scan A"}},
      {"ab", true, {"AB"}},
      {"ab", false, {"AB", "Cabin"}},
      {"%s%n", false, {}},
      {"[!", false, {}},
      {"]", false, {"Scan [A]"}},
      {"*", false, {"150%", "50% off", "500", "AB", "Cabin", "O'Brien", "Scan A", "Scan [A]", "Tax",
                    "a_b", "axb", "tax return 2004"}},
      {"#", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(a.byName(c.name, c.exact), c.found);
  }
  // The simple search takes every character as itself.
  EXPECT_EQ(a.simple("50%"), (QStringList{"150%", "50% off"}));
  // The quotes keep the blank inside one term, and the bracket is an ordinary character here.
  EXPECT_EQ(a.simple("\"Scan [\""), (QStringList{"Scan [A]"}));
  EXPECT_EQ(a.simple("a_b"), (QStringList{"a_b"}));
  EXPECT_EQ(a.simple("o'brien"), (QStringList{"O'Brien"}));
}

TEST(SearchEngines, FieldsDatesAndFolders) {
  Archive a;
  const auto f = AddFolder(a.db, "red folder");
  const auto both = a.doc("both", f, "red", "a red car");
  // "red" is in the notes and "car" will be in the content. All words must occur in the same
  // column, so "car red" must not find this row.
  a.doc("split", 0, "red only", "");
  a.db.execute("UPDATE Folders SET Content = 'car only' WHERE Name = 'split'");
  a.doc("neither", 0, "blue");
  // One day before the lower bound used below. Dates are compared as yyyymmdd text, where
  // "19991231" sorts before "20000101".
  const auto dated = Add(a.db, Row("old", 0, false, {}, "19991231"));
  // The values go into Word3 and Word5 while the criteria are typed into the first and third
  // boxes: a box is matched against all five columns, not just the one with its own number.
  a.db.execute("UPDATE Folders SET Word3 = 'tax', Word5 = '2004', Postal = '1234 AB' WHERE ID = ?1",
               {both});
  (void)dated;
  Add(a.db, Row("undated", 0, false, {}, ""));

  a.clear();
  a.dialog->txtNotes->setPlainText("car red");
  a.dialog->Search();
  EXPECT_EQ(a.names(), (QStringList{"both"}));

  a.clear();
  a.dialog->txtWord[0]->setEditText("tax");
  a.dialog->txtWord[2]->setEditText("2004");
  // Found inside "1234 AB": the blank in the middle counts and case does not.
  a.dialog->txtPostal->setText("34 a");
  a.dialog->Search();
  EXPECT_EQ(a.names(), (QStringList{"both"}));

  a.clear();
  a.dialog->dtFrom->setDate(QDate(2000, 1, 1));
  a.dialog->Search();
  EXPECT_FALSE(a.names().contains("old"));
  EXPECT_TRUE(a.names().contains("red folder"));
  EXPECT_TRUE(a.names().contains("undated"));  // no date: always in range

  a.clear();
  // No date can be both on or after 2010 and on or before 2000, so only a row whose Date is null
  // gets through.
  a.dialog->dtFrom->setDate(QDate(2010, 1, 1));  // after "to"
  a.dialog->dtTo->setDate(QDate(2000, 1, 1));
  a.dialog->Search();
  EXPECT_EQ(a.names(), (QStringList{"undated"}));

  a.clear();
  a.dialog->txtName->setEditText("red");
  a.dialog->cbFoldersOnly->setChecked(true);
  a.dialog->Search();
  EXPECT_EQ(a.names(), (QStringList{"red folder"}));
  // A folders-only search leaves the document count out of the summary.
  EXPECT_EQ(a.summary(), "Search results: ( 1 folder found )");
}

// The barcode's 0, O and o stand for 0 or O; the re-check reads the notes
// and then the recognised text; blanks are no barcode.
TEST(SearchEngines, Barcode) {
  Archive a;
  a.doc("in notes", 0, "ref 1O0 x");
  a.doc("in content", 0, "", "scan 100 end");
  a.doc("10o lower", 0, "10o");
  a.doc("wrong", 0, "1A0");
  // Both text columns are null here, so no barcode can find this row.
  a.doc("no text");
  ColourLog log;
  const std::uint8_t level = g_nLogLevel;
  g_nLogLevel = 2;
  a.clear();
  a.dialog->txtBarcode->setText("1O0");
  a.dialog->Search();
  g_nLogLevel = level;
  EXPECT_EQ(a.names(), (QStringList{"10o lower", "in content", "in notes"}));
  // The message gives the barcode as typed and then the text as it stands in the document.
  EXPECT_TRUE(log.has("Barcode search: Validated that '1O0' matches '100'", LOG_INFO));
  bool scanned = false;
  for (const auto& line : log.lines()) scanned |= line.first.startsWith("Barcode search: scanning document [");
  EXPECT_TRUE(scanned);

  // A quote and codes in the barcode are plain characters.
  a.doc("quoted", 0, "x\"%s%n\"y");
  a.clear();
  // Unlike the other criteria, a barcode keeps its quotes, so they have to be present in the
  // notes.
  a.dialog->txtBarcode->setText("\"%s%n\"");
  a.dialog->Search();
  EXPECT_EQ(a.names(), (QStringList{"quoted"}));

  a.clear();
  a.dialog->txtBarcode->setText("   ");
  a.dialog->Search();
  // Blanks add no condition, so all six documents come back, the one without text included.
  EXPECT_EQ(a.names().size(), 6);
}

// This folder over a large subtree: batches of 50, each row once, the
// folder of the command server in command mode.
TEST(SearchEngines, ThisFolderInBatches) {
  Archive a;
  const auto top = AddFolder(a.db, "top");
  a.doc("in top", top);
  a.doc("elsewhere");
  std::int32_t lastSub = 0;
  // With 120 subfolders the parents split into batches of 51 (the folder itself and 50), 50 and
  // 20, so three statements run.
  for (int i = 0; i < 120; ++i) {
    lastSub = AddFolder(a.db, QStringLiteral("sub %1").arg(i, 3, 10, QChar('0')), top);
    a.doc(QStringLiteral("doc %1").arg(i, 3, 10, QChar('0')), lastSub);
  }
  a.part.FoldersLoad(top, 0, true, false);
  ASSERT_EQ(a.part.GetParent(), top);
  a.clear();
  a.dialog->cbThisFolderOnly->setChecked(true);
  a.dialog->Search();
  QStringList found = a.names();
  // "in top", the 120 subfolders and their 120 documents. The top folder is not listed, because
  // rows are chosen by their parent.
  EXPECT_EQ(found.size(), 1 + 120 + 120);
  EXPECT_TRUE(found.contains("in top"));
  EXPECT_FALSE(found.contains("elsewhere"));
  EXPECT_EQ(found.removeDuplicates(), 0);
  EXPECT_EQ(a.summary(), "Search results: ( 121 documents and 120 folders found )");

  // Command mode: the command server's folder.
  g_bEcfMode = true;
  // The last subfolder holds one document and no folders. The part still shows top, so finding
  // only "doc 119" proves that the command server's folder was used.
  g_lEcfFolderId = lastSub;
  a.dialog->Search();
  EXPECT_EQ(a.names(), (QStringList{"doc 119"}));
  g_lEcfFolderId = 0;  // the top level restricts nothing
  a.dialog->Search();
  // Everything in the archive: "in top" and "elsewhere", the 120 documents, and 121 folders now
  // that top is counted.
  EXPECT_EQ(a.names().size(), 2 + 120 + 121);
  g_bEcfMode = false;

  // A cycle in the tree lists nothing twice.
  folderstest::SetParent(a.db, top, lastSub);
  a.dialog->Search();
  found = a.names();
  EXPECT_EQ(found.removeDuplicates(), 0);
  EXPECT_TRUE(found.contains("doc 000"));
}

// A stop answered Yes during the second batch skips the third.
TEST(SearchEngines, CancelInASecondBatchSkipsTheRest) {
  Archive a;
  const auto top = AddFolder(a.db, "top");
  // Each folder holds one document. Batch 1 gives 120 folders and 50 documents, 170 rows; batch 2
  // would bring that to 220 and batch 3 to 240.
  for (int i = 0; i < 120; ++i) a.doc(QStringLiteral("doc %1").arg(i), AddFolder(a.db, "s", top));
  a.part.FoldersLoad(top, 0, true, false);
  a.clear();
  a.dialog->cbThisFolderOnly->setChecked(true);
  MessageBoxAnswerer answer({QMessageBox::Yes});
  // Batch 1 holds the 120 folders and the documents of 50 of them; the stop
  // comes inside batch 2.
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // 180 lies between 170 and 220, so the stop falls inside batch 2. Clearing the flag is how a
    // stop is asked for; the run then puts the question that is answered Yes here.
    if (a.dialog->m_bIsSearching && a.part.lvSearchResults->topLevelItemCount() >= 180)
      a.dialog->m_bIsSearching = false;
  });
  tick.start(0);
  a.dialog->Search();
  tick.stop();
  // One box only: once answered, the stop is not asked about again for the batch that is skipped.
  ASSERT_EQ(answer.boxes().size(), 1);
  const int listed = static_cast<int>(a.names().size());
  EXPECT_GE(listed, 180);
  EXPECT_LT(listed, 220);  // the third batch never ran
  // All 120 folders have top as their parent and came with batch 1, so the remaining rows are
  // documents.
  EXPECT_EQ(a.summary(), QStringLiteral("Search results: ( %1 documents and 120 folders found )")
                             .arg(listed - 120)
                             .toStdString());
  EXPECT_FALSE(a.dialog->m_bIsSearching);
}

TEST(SearchEngines, SimpleSearch) {
  Archive a;
  const auto f = AddFolder(a.db, "Reports");
  a.doc("Annual report 2004", f, "draft");
  // Two blanks between the words. The quoted phrases below depend on this, since a phrase is
  // matched blank for blank.
  a.doc("Annual  report", 0);
  const auto head = Add(a.db, Row("Invoice", 0, false, "MP"));
  // The page carries its head's id. A hit on the page is listed under the head's name with the
  // page number, "Invoice - 02", and not as "p2".
  const auto page = Add(a.db, Row("p2", 0, false, QStringLiteral("MC%1").arg(head), "20040105", 2));
  a.db.execute("UPDATE Folders SET Content = 'hidden word' WHERE ID = ?1", {page});

  // The phrase with one blank fits only "Annual report 2004", and that row is ruled out by "draft"
  // in its notes. Terms are thus tested against the notes as well as the name.
  EXPECT_EQ(a.simple("\"annual report\" -draft"), (QStringList{}));
  EXPECT_EQ(a.simple("annual -draft"), (QStringList{"Annual  report"}));
  EXPECT_EQ(a.simple("\"annual  report\""), (QStringList{"Annual  report"}));
  EXPECT_EQ(a.simple("HIDDEN"), (QStringList{"Invoice - 02"}));
  // No terms rule nothing out: the folder, the two reports, the invoice and its page.
  EXPECT_EQ(a.simple("").size(), 5);
  // Folders-only in the other face: both counts still.
  a.dialog->cbFoldersOnly->setChecked(true);
  a.simple("report");
  // Documents are listed and counted although the box is ticked; the simple search does not filter
  // by it.
  EXPECT_EQ(a.summary(), "Search results: ( 2 documents and 1 folder found )");
  // Folders first, then by name, in scan order.
  EXPECT_EQ(a.part.lvSearchResults->topLevelItem(0)->text(0), "Reports");

  ColourLog log;
  // The unclosed quote is logged, and the words then count one by one. As a phrase with a single
  // blank they would have missed "Annual  report".
  EXPECT_EQ(a.simple("\"annual report"), (QStringList{"Annual  report", "Annual report 2004"}));
  EXPECT_TRUE(log.has("Search: Parse error", LOG_ERROR));

  // Over 32,767 characters: the terms still count.
  EXPECT_EQ(a.simple(QString(40000, ' ') + "hidden"), (QStringList{"Invoice - 02"}));
}

TEST(SearchEngines, SimpleSearchCancelBeforeTheFirstRowAsksNothing) {
  Archive a;
  a.doc("one");
  MessageBoxAnswerer answer;
  ColourLog log;
  // Fires when the run first pumps events, before any row is read. The document would have
  // matched, so the empty list comes from the stop.
  QTimer::singleShot(0, [&] { a.dialog->m_bIsSearching = false; });
  a.simple("one");
  EXPECT_TRUE(answer.boxes().isEmpty());
  EXPECT_TRUE(a.names().isEmpty());
  EXPECT_EQ(a.summary(), "Search results: No documents were found");
  EXPECT_TRUE(log.has("0 matching items.", LOG_INFO));
}

// No database: box 428 with code 91, for both searches.
TEST(SearchEngines, NoDatabaseEndsWith91) {
  Archive a;
  // A default-constructed database is not open. The part's hook still returns the open one, so
  // this also shows that the searches use the global.
  g_dbMain = dao::Database();
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    // A new answerer and log for each mode, so that the counts below cover one search only.
    MessageBoxAnswerer answer;
    ColourLog log;
    a.part.m_sSearchResultInfo = "before";
    if (mode == 1) a.dialog->Search();
    else a.dialog->SimpleSearch();
    ASSERT_EQ(answer.boxes().size(), 1);
    EXPECT_TRUE(answer.boxes()[0].text.startsWith("An error occurred while searching."));
    EXPECT_TRUE(answer.boxes()[0].text.contains("91"));
    EXPECT_TRUE(log.has("Error executing search query: Code 91", LOG_ERROR));
    // The failed run leaves the former summary in place.
    EXPECT_EQ(a.summary(), "before");
    EXPECT_FALSE(a.dialog->m_bIsSearching);
  }
}

// A Folders table without a column the query names: its number, then 91.
TEST(SearchEngines, MissingColumnEndsWithItsNumberThen91) {
  Archive a;
  a.doc("one");
  // The statement names Postal only when that criterion is filled, so the text set below is what
  // makes it fail.
  a.db.tableDef("Folders").deleteField("Postal");
  ColourLog log;
  MessageBoxAnswerer answer;
  a.clear();
  a.dialog->txtPostal->setText("12");
  a.dialog->Search();
  ASSERT_EQ(answer.boxes().size(), 1);
  EXPECT_TRUE(answer.boxes()[0].text.contains("91"));
  // The column error and the closing 91 are logged separately, though only one box appears.
  ASSERT_GE(log.lines().size(), 2);
}

// Huge and pathological criteria give a result, not a crash or a hang.
TEST(SearchEngines, HostileCriteria) {
  Archive a;
  a.doc("long", 0, QString(20000, 'a'));
  // QStringLiteral keeps the zero character and the text behind it; a conversion from a plain C
  // string would stop there.
  a.doc("plain", 0, QStringLiteral("nul\u0000inside"));
  a.clear();
  a.dialog->txtName->setEditText(QString(65536, 'x'));
  a.dialog->Search();
  EXPECT_TRUE(a.names().isEmpty());
  a.clear();
  QString stars;
  // Gives *a*a and so on, 200 times, ending in b. Neither name contains a b, so nothing can match
  // however the stars are spread.
  for (int i = 0; i < 200; ++i) stars += "*a";
  a.dialog->txtName->setEditText(stars + "b");
  a.dialog->Search();
  EXPECT_TRUE(a.names().isEmpty());
  a.clear();
  a.dialog->txtNotes->setPlainText(QStringLiteral("nul\u0000"));
  a.dialog->Search();
  EXPECT_EQ(a.names(), (QStringList{"plain"}));
  EXPECT_EQ(a.simple(QString(70000, 'y')), (QStringList{}));
}

}  // namespace
